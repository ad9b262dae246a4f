/*
 * Tests the reading of minisign public keys and signature files, and the check of a file against
 * them. Two key pairs are made once at the start, and the tables and tests then use them to sign
 * small files in a temporary directory through the minisigncli helpers. Tests change one part of a
 * key, a signature or a signed file and compare the exact error text, where an empty text stands
 * for acceptance. The keys must exist before the tables are built, since some rows contain key or
 * signature data.
 */
#include "minisigncli.h"

#include "services/minisignpublickey.h"
#include "services/minisignsignature.h"
#include "services/minisignverifier.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumarquill;

namespace
{
// A file that cannot be opened gives the same empty array as an empty file, so the failure shows
// up later, when the caller uses the content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncating matters because some paths are written again for each row. A failed check marks the
// running test as failed but returns only from this helper, not from its caller.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

// The signature line decoded, changed by edit, and encoded again.
QByteArray editSignatureLine(const QByteArray &signatureFile, const std::function<void(QByteArray &)> &edit)
{
    QList<QByteArray> lines = signatureFile.split('\n');
    QByteArray decoded = QByteArray::fromBase64(lines[1]);
    edit(decoded);
    lines[1] = decoded.toBase64();
    return lines.join('\n');
}
}

class TestMinisign : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void publicKey_data();
    void publicKey();
    void keyIdText_data();
    void keyIdText();
    void malformedSignature_data();
    void malformedSignature();
    void verification_data();
    void verification();
    void trustedCommentNamesFile_data();
    void trustedCommentNamesFile();

private:
    // The directory and all files signed in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    minisigncli::KeyPair m_ours;
    minisigncli::KeyPair m_other;
};

// Qt runs this before the other slots and their tables, and skips them if it fails. The helper
// returns a message that is empty on success, so the message doubles as the failure text.
void TestMinisign::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString ours = minisigncli::generate(m_dir.path(), QStringLiteral("ours"), &m_ours);
    QVERIFY2(ours.isEmpty(), qPrintable(ours));
    const QString other = minisigncli::generate(m_dir.path(), QStringLiteral("other"), &m_other);
    QVERIFY2(other.isEmpty(), qPrintable(other));
}

void TestMinisign::publicKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: accepted

    const QString line = m_ours.publicKeyLine();
    QByteArray decoded = QByteArray::fromBase64(line.toLatin1());
    // A key is the two letters Ed, eight bytes of key id and 32 bytes of key, 42 in all. Changing
    // the second letter leaves the length right, so the row reaches the algorithm check and not
    // the one for malformed keys.
    QByteArray otherAlgorithm = decoded;
    otherAlgorithm[1] = 'D';

    QTest::newRow("key line") << line << QString();
    QTest::newRow("whole minisign.pub file") << m_ours.publicKeyFileText() << QString();
    QTest::newRow("key line with blanks around") << QStringLiteral("\n  ") + line + QStringLiteral("  \r\n") << QString();
    QTest::newRow("nothing configured") << QString() << QStringLiteral("No trusted public key is configured");
    QTest::newRow("only a comment") << QStringLiteral("untrusted comment: minisign public key") << QStringLiteral("No trusted public key is configured");
    QTest::newRow("not base64") << QStringLiteral("RWQ not a key!") << QStringLiteral("The public key is not a minisign public key");
    // Thirty of the 42 bytes still start with the right algorithm, so the length alone is at
    // fault.
    QTest::newRow("too short") << QString::fromLatin1(decoded.left(30).toBase64()) << QStringLiteral("The public key is not a minisign public key");
    QTest::newRow("other algorithm") << QString::fromLatin1(otherAlgorithm.toBase64()) << QStringLiteral("The public key uses an unsupported algorithm");
    // Both lines are valid keys. The text is refused rather than one of them being picked, so
    // which key is trusted never depends on line order.
    QTest::newRow("two keys") << line + u'\n' + m_other.publicKeyLine() << QStringLiteral("The public key has more than one key line");
}

void TestMinisign::publicKey()
{
    QFETCH(QString, text);
    QFETCH(QString, error);

    QString reason;
    const std::optional<MinisignPublicKey> key = MinisignPublicKey::parse(text, &reason);
    QCOMPARE(key.has_value(), error.isEmpty());
    // For accepted keys this also demands that parse leaves the reason empty.
    QCOMPARE(reason, error);
    if (key) {
        // minisign names its keys by this id in the public key file's comment.
        QVERIFY(m_ours.publicKeyFileText().startsWith(QStringLiteral("untrusted comment: minisign public key ") + key->keyIdText() + u'\n'));
        QCOMPARE(key->key().size(), MinisignPublicKey::keySize);
    }
}

void TestMinisign::keyIdText_data()
{
    QTest::addColumn<QByteArray>("keyId"); // as stored in the key, little-endian
    QTest::addColumn<QString>("text"); // as minisign prints it in the key's comment

    // The text is the id as one hexadecimal number with its bytes reversed: 93 ce ... 3a d1 is
    // printed as D13A...CE93. In the next row the number starts with 02, and the leading zero is
    // dropped, which leaves 15 digits.
    QTest::newRow("full width") << QByteArray::fromHex("93cedeecc7553ad1") << QStringLiteral("D13A55C7ECDECE93");
    QTest::newRow("leading zero dropped") << QByteArray::fromHex("e8bac1c86f4d6e02") << QStringLiteral("26E4D6FC8C1BAE8");
}

void TestMinisign::keyIdText()
{
    QFETCH(QByteArray, keyId);
    QFETCH(QString, text);

    // Builds a key around a chosen id. The key bytes are mere filler, which works because parsing
    // looks at the layout and nothing is verified with this key.
    const QByteArray bytes = QByteArrayLiteral("Ed") + keyId + QByteArray(MinisignPublicKey::keySize, '\x5a');
    const std::optional<MinisignPublicKey> key = MinisignPublicKey::parse(QString::fromLatin1(bytes.toBase64()));
    QVERIFY(key);
    QCOMPARE(key->keyIdText(), text);
}

void TestMinisign::malformedSignature_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    const QString file = m_dir.filePath(QStringLiteral("malformed.bin"));
    writeAll(file, "payload");
    const QString signed_ = minisigncli::sign(m_ours, file);
    QVERIFY2(signed_.isEmpty(), qPrintable(signed_));
    const QByteArray good = readAll(file + QStringLiteral(".minisig"));
    // The rows below start from this genuine signature and spoil one line each, so the expected
    // message can be traced to that line.
    const QList<QByteArray> lines = good.split('\n');

    QTest::newRow("empty") << QByteArray() << QStringLiteral("The signature file does not have the four lines of a minisign signature");
    QTest::newRow("an HTML error page") << QByteArray("<html><body>Not here</body></html>\n")
                                        << QStringLiteral("The signature file does not have the four lines of a minisign signature");
    QTest::newRow("no untrusted comment") << QByteArray("comment: x\n") + lines[1] + '\n' + lines[2] + '\n' + lines[3]
                                          << QStringLiteral("The signature file does not start with an untrusted comment");
    QTest::newRow("no trusted comment") << lines[0] + '\n' + lines[1] + "\ncomment: x\n" + lines[3]
                                        << QStringLiteral("The signature file has no trusted comment");
    // Forty base64 characters decode to 30 bytes, fewer than the 74 of algorithm, key id and
    // signature.
    QTest::newRow("signature line cut short") << lines[0] + '\n' + lines[1].left(40) + '\n' + lines[2] + '\n' + lines[3]
                                              << QStringLiteral("The signature line is not a minisign signature");
    QTest::newRow("unknown algorithm") << editSignatureLine(good, [](QByteArray &line) { line[0] = 'X'; })
                                       << QStringLiteral("The signature uses an unsupported algorithm");
    QTest::newRow("global signature cut short") << lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n' + lines[3].left(20)
                                                << QStringLiteral("The global signature is not a minisign signature");
}

void TestMinisign::malformedSignature()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);

    QString reason;
    // The message is compared as well, because a rejection for the wrong reason would hide a check
    // that no longer works.
    QVERIFY(!MinisignSignature::parse(text, &reason));
    QCOMPARE(reason, error);
}

void TestMinisign::verification_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("tamper"); // what is changed after signing
    QTest::addColumn<QString>("error"); // empty: genuine

    const QByteArray installer = "#!/bin/sh\necho installing\n" + QByteArray(70000, 'x'); // more than one read
    const QString invalid = QStringLiteral("The installer's signature is not valid");

    QTest::newRow("prehashed, genuine") << false << installer << QString() << QString();
    QTest::newRow("legacy, genuine") << true << installer << QString() << QString();
    QTest::newRow("prehashed, empty file") << false << QByteArray() << QString() << QString();
    QTest::newRow("with signature file in CRLF lines") << false << installer << QStringLiteral("crlf") << QString();
    QTest::newRow("prehashed, file changed") << false << installer << QStringLiteral("file") << invalid;
    QTest::newRow("legacy, file changed") << true << installer << QStringLiteral("file") << invalid;
    // A legacy signature would have a large installer read into memory whole; the prehashed one reads it in pieces.
    QTest::newRow("legacy, over the size for legacy") << true << installer << QStringLiteral("small legacy limit")
                                                       << QStringLiteral("The installer carries a legacy signature, accepted only for files of at "
                                                                         "most 1024 bytes; it must be signed prehashed");
    // The file is over 70000 bytes and the limit 1024, yet it passes: the limit applies to legacy
    // signatures alone.
    QTest::newRow("prehashed, over the size for legacy") << false << installer << QStringLiteral("small legacy limit") << QString();
    QTest::newRow("signed by another key") << false << installer << QStringLiteral("other key")
                                           << QStringLiteral("The installer is signed with a key that is not trusted");
    // In the row above, the foreign key id is enough for a refusal. Here the id has been replaced
    // with ours, so the refusal must come from the signature check itself, which shows that the id
    // is not taken as proof.
    QTest::newRow("another key's signature under our key id") << false << installer << QStringLiteral("other key, our id") << invalid;
    QTest::newRow("prehashed signature passed off as legacy") << false << installer << QStringLiteral("algorithm") << invalid;
    QTest::newRow("trusted comment changed") << false << installer << QStringLiteral("trusted comment")
                                             << QStringLiteral("The signature's trusted comment is not valid");
}

void TestMinisign::verification()
{
    QFETCH(bool, legacy);
    QFETCH(QByteArray, content);
    QFETCH(QString, tamper);
    QFETCH(QString, error);

    // Gives each row its own file, named after its tag: "legacy, file changed" becomes
    // legacy_file_changed.
    const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u','));
    writeAll(file, content);
    // Matches both "other key" and "other key, our id"; the second also has its key id replaced
    // further down.
    const bool otherKey = tamper.startsWith(QStringLiteral("other key"));
    const QString signedNote = minisigncli::sign(otherKey ? m_other : m_ours, file, legacy);
    QVERIFY2(signedNote.isEmpty(), qPrintable(signedNote));
    QByteArray signatureFile = readAll(file + QStringLiteral(".minisig"));

    const std::optional<MinisignPublicKey> key = MinisignPublicKey::parse(m_ours.publicKeyLine());
    QVERIFY(key);
    // Tampering has to follow signing, or the changed data would be signed as well. "other key"
    // and "small legacy limit" match no branch, as they act through the signing key and the size
    // limit. For crlf, line ends are first reduced to LF so that none gets a second CR. The
    // trusted comment branch relies on the helper's own wording: if that changes, nothing is
    // replaced and the row fails.
    if (tamper == QStringLiteral("file"))
        writeAll(file, content + "\necho and something else\n");
    else if (tamper == QStringLiteral("crlf"))
        signatureFile.replace("\r\n", "\n").replace("\n", "\r\n"); // minisign on Windows writes CR LF already
    else if (tamper == QStringLiteral("other key, our id"))
        signatureFile = editSignatureLine(signatureFile, [&](QByteArray &line) { line.replace(2, 8, key->keyId()); });
    else if (tamper == QStringLiteral("algorithm"))
        signatureFile = editSignatureLine(signatureFile, [](QByteArray &line) { line[1] = 'd'; });
    else if (tamper == QStringLiteral("trusted comment"))
        signatureFile.replace("trusted comment: Lumarquill release", "trusted comment: Lumarquill release 9.9.9");

    QString parseError;
    const std::optional<MinisignSignature> signature = MinisignSignature::parse(signatureFile, &parseError);
    // All these changes leave a well-formed signature file, so parsing must succeed and the
    // refusal has to come from verifyFile.
    QVERIFY2(signature, qPrintable(parseError));
    // The second letter of the algorithm decides this. Changing it from D to d makes a prehashed
    // signature claim to be legacy, so that row expects false although legacy is false.
    QCOMPARE(signature->isPrehashed(), !legacy && tamper != QStringLiteral("algorithm"));
    const qint64 largestLegacy = tamper == QStringLiteral("small legacy limit") ? 1024 : MinisignVerifier::largestLegacyFile;
    // verifyFile returns no value on success; value_or turns that into the empty text the genuine
    // rows expect.
    QCOMPARE(MinisignVerifier::verifyFile(file, *signature, *key, largestLegacy).value_or(QString()), error);
}

void TestMinisign::trustedCommentNamesFile_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("names");

    const QString name = QStringLiteral("Lumarquill-linux-v1.2.0.run");
    // The accepted rows put the name right after "file:", and it ends at a tab or at the end of
    // the comment. Spaces cannot end it, since a name may contain them. The refused rows differ by
    // a prefix, a suffix, letter case or a missing "file:", which a plain substring search would
    // partly let through.
    QTest::newRow("minisign's own, prehashed") << QByteArray("timestamp:1700000000\tfile:Lumarquill-linux-v1.2.0.run\thashed") << name << true;
    QTest::newRow("minisign's own, legacy") << QByteArray("timestamp:1700000000\tfile:Lumarquill-linux-v1.2.0.run") << name << true;
    QTest::newRow("written by hand with spaces") << QByteArray("timestamp:1700000000 file:Lumarquill-linux-v1.2.0.run") << name << true;
    QTest::newRow("name with spaces") << QByteArray("timestamp:1\tfile:My Setup 1.2.0.run\thashed") << QStringLiteral("My Setup 1.2.0.run") << true;
    QTest::newRow("non-ASCII name") << QStringLiteral("timestamp:1\tfile:更新-v1.2.0.run").toUtf8() << QStringLiteral("更新-v1.2.0.run") << true;
    QTest::newRow("an older release") << QByteArray("timestamp:1\tfile:Lumarquill-linux-v1.1.0.run\thashed") << name << false;
    QTest::newRow("name is the end of a longer one") << QByteArray("timestamp:1\tfile:old-Lumarquill-linux-v1.2.0.run") << name << false;
    QTest::newRow("name is the start of a longer one") << QByteArray("timestamp:1\tfile:Lumarquill-linux-v1.2.0.run.bak") << name << false;
    QTest::newRow("name without file:") << QByteArray("timestamp:1\tLumarquill-linux-v1.2.0.run") << name << false;
    QTest::newRow("case differs") << QByteArray("timestamp:1\tfile:lumarquill-linux-v1.2.0.run") << name << false;
    QTest::newRow("no file field") << QByteArray("Lumarquill release") << name << false;
    // Both names are empty and would compare equal, yet an empty name must not count as a match.
    QTest::newRow("empty name") << QByteArray("timestamp:1\tfile:") << QString() << false;
}

void TestMinisign::trustedCommentNamesFile()
{
    QFETCH(QByteArray, comment);
    QFETCH(QString, fileName);
    QFETCH(bool, names);

    const QString file = m_dir.filePath(QStringLiteral("comment.bin"));
    writeAll(file, "payload");
    const QString signedNote = minisigncli::sign(m_ours, file);
    QVERIFY2(signedNote.isEmpty(), qPrintable(signedNote));
    QList<QByteArray> lines = readAll(file + QStringLiteral(".minisig")).split('\n');
    // The new comment no longer fits the global signature. That does not matter here, because
    // parse and namesFile read the text without verifying it; refusing a changed comment is
    // verifyFile's task.
    lines[2] = "trusted comment: " + comment;
    const std::optional<MinisignSignature> signature = MinisignSignature::parse(lines.join('\n'));
    QVERIFY(signature);
    QCOMPARE(signature->namesFile(fileName), names);
}

QTEST_GUILESS_MAIN(TestMinisign)
#include "tst_minisign.moc"
