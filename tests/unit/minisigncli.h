#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Key pairs and signatures made by the real minisign tool, so the checks are tested against what the release
// process produces rather than against our own idea of the format.
namespace minisigncli
{
struct KeyPair {
    QString publicKeyFile; // minisign.pub: untrusted comment line + base64 key line
    QString secretKeyFile;

    // The base64 key line, as the update.publicKey setting takes it.
    [[nodiscard]] QString publicKeyLine() const
    {
        QFile file(publicKeyFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().split('\n');
        return lines.size() > 1 ? QString::fromLatin1(lines[1].trimmed()) : QString();
    }
    // With Unix line ends, as minisign writes them on Linux (on Windows it writes CR LF).
    [[nodiscard]] QString publicKeyFileText() const
    {
        QFile file(publicKeyFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : QString();
    }
};

inline QString run(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    if (program.isEmpty())
        return QStringLiteral("minisign is not installed (scripts/install-deps installs it)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("minisign %1 failed: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
    return {};
}

// A key pair without a password in folder, named name.pub / name.key. Gives the failure text, empty on success.
inline QString generate(const QString &folder, const QString &name, KeyPair *pair)
{
    pair->publicKeyFile = folder + u'/' + name + QStringLiteral(".pub");
    pair->secretKeyFile = folder + u'/' + name + QStringLiteral(".key");
    return run({QStringLiteral("-G"), QStringLiteral("-f"), QStringLiteral("-W"), QStringLiteral("-p"), pair->publicKeyFile,
                QStringLiteral("-s"), pair->secretKeyFile});
}

// Writes file + ".minisig": prehashed ("ED") by default, the legacy form ("Ed") when asked. A null trustedComment
// keeps minisign's own ("timestamp:<t>\tfile:<name>", then "\thashed" for the prehashed form).
inline QString sign(const KeyPair &pair, const QString &file, bool legacy = false,
                    const QString &trustedComment = QStringLiteral("Lumarquill release"))
{
    QStringList arguments {QStringLiteral("-S"), QStringLiteral("-s"), pair.secretKeyFile, QStringLiteral("-m"), file};
    if (!trustedComment.isNull())
        arguments << QStringLiteral("-t") << trustedComment;
    if (legacy)
        arguments.insert(1, QStringLiteral("-l"));
    return run(arguments);
}
}
