/*
 * Builds the TLS material for a local test server and hands it out as two Qt SSL configurations,
 * one for each end of a connection. Files come either from a folder named by an environment
 * variable or from three openssl runs, and both paths end in the same reading step, which fills
 * the certificate and key members. The configurations are built from those members, so creating or
 * reading has to succeed first. Failures travel back as text, and an empty string means success.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>

// A throw-away certificate authority and a server certificate for 127.0.0.1 signed by it, made with openssl
// when the test starts. Only the test's own client is told to trust the authority.
class TestCertificates
{
public:
    // Gives the failure text, empty on success.
    QString create(const QString &folder)
    {
        // Under Wine the Linux openssl cannot be started: the Windows test run makes the same files beforehand.
        const QString made = qEnvironmentVariable("LUMARQUILL_TEST_CERTIFICATES");
        // With the variable set, the folder argument is not used and openssl is not started.
        if (!made.isEmpty())
            return read(made);
        const QString ext = folder + QStringLiteral("/server.ext");
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + ext;
        extFile.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
        // Closing flushes the buffered text to disk before openssl, a separate process, reads the
        // file.
        extFile.close();

        const QString caKey = folder + QStringLiteral("/ca.key"), caCert = folder + QStringLiteral("/ca.pem");
        const QString key = folder + QStringLiteral("/server.key"), csr = folder + QStringLiteral("/server.csr"),
                      cert = folder + QStringLiteral("/server.pem");
        // The order matters: the third step signs server.csr from the second with ca.key and
        // ca.pem from the first. With -nodes the keys are written unencrypted, so openssl asks for
        // no passphrase and the key can be read back without one.
        const QList<QStringList> steps {
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), caKey, QStringLiteral("-out"),
             caCert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Lumarquill Test CA"),
             QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
            {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), csr,
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
            {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"), caCert, QStringLiteral("-CAkey"), caKey,
             QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), ext},
        };
        for (const QStringList &arguments : steps) {
            QProcess openssl;
            openssl.setProcessChannelMode(QProcess::MergedChannels);
            openssl.start(QStringLiteral("openssl"), arguments);
            // The limit of 60 seconds applies to each step, and the first failure ends the run.
            // When openssl cannot be started it prints nothing, so errorString() supplies the
            // reason.
            if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
                return QStringLiteral("openssl %1 failed: %2").arg(arguments.first(), QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString());
        }

        return read(folder);
    }

    // Reads ca.pem, server.pem and server.key from folder. Gives the failure text, empty on success.
    QString read(const QString &folder)
    {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(folder + QStringLiteral("/ca.pem"));
        const QList<QSslCertificate> servers = QSslCertificate::fromPath(folder + QStringLiteral("/server.pem"));
        QFile keyFile(folder + QStringLiteral("/server.key"));
        // fromPath() gives an empty list for a missing or unparsable file, so emptiness is the
        // failure test here.
        if (authorities.isEmpty() || servers.isEmpty() || !keyFile.open(QIODevice::ReadOnly))
            return QStringLiteral("the generated certificates cannot be read");
        m_authority = authorities.first();
        m_server = servers.first();
        const QByteArray keyBytes = keyFile.readAll();
        m_key = QSslKey(keyBytes, QSsl::Ec);
        // QSslKey is null when the bytes don't fit the algorithm named, which makes a second try
        // with RSA possible.
        if (m_key.isNull())
            m_key = QSslKey(keyBytes, QSsl::Rsa); // as the Windows test run makes them

        return m_key.isNull() ? QStringLiteral("the generated key cannot be read") : QString();
    }

    // What the server presents.
    [[nodiscard]] QSslConfiguration serverConfiguration() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_server);
        configuration.setPrivateKey(m_key);
        // The server asks the client for no certificate.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }

    // A client that trusts the test authority and nothing else.
    [[nodiscard]] QSslConfiguration clientConfiguration() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // This replaces the default list of authorities instead of adding to it, and only in this
        // copy of the configuration.
        configuration.setCaCertificates({m_authority});
        return configuration;
    }

private:
    // All three stay null until read() fills them.
    QSslCertificate m_authority;
    QSslCertificate m_server;
    QSslKey m_key;
};
