/*
 * Checks the settings store inside the isolated config folder that SettingsIsolatedTest provides
 * as m_config. Reads return text: the default, converted to text, when a key is absent, and
 * exactly what was written otherwise, including an empty string. Each write must reach the file at
 * once. ToBoolean accepts words and integers and throws Failure with TypeMismatch for anything
 * else, and a store that cannot be written throws too.
 */
#include <QtTest>

#include "ground/failure.h"
#include "ground/settings.h"
#include "tests/windowfixture.h"

using namespace settings;

class SettingsTest : public SettingsIsolatedTest {
    Q_OBJECT
private slots:

    void storeLivesInTheUsersConfigFolder() {
        QCOMPARE(StoreFilePath(), m_config.filePath("Quorvane/Quorvane.ini"));
    }

    void absentGivesTheDefaultAndEmptyStaysEmpty() {
        QCOMPARE(ReadSetting("Option1", 1), QString("1"));
        QCOMPARE(ReadSetting("Option2", 0), QString("0"));
        // The defaults come back as text, so false reads as "False" with a capital letter.
        QCOMPARE(ReadSetting("Snapshot", false), QString("False"));
        QCOMPARE(ReadSetting("Extension", QString("ps")), QString("ps"));
        WriteSetting("Output Folder", "");
        // An empty value that was written stays empty instead of falling back to the default.
        QCOMPARE(ReadSetting("Output Folder", QString("/home/u/Desktop/")), QString());
    }

    void valuesComeBackExactly_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("extension") << "txt";
        QTest::newRow("spaces and separators") << " /a b/c\\d ";
        QTest::newRow("looks like a number") << "0";
        QTest::newRow("quotes and equals") << "a=\"b\";c,d";
        QString everyCode;
        // Every code from 1 to 255 checks that control characters, quotes, backslashes and
        // non-ASCII characters round-trip.
        for (int code = 1; code <= 255; ++code) {
            everyCode += QChar(code);
        }
        QTest::newRow("every code 1 to 255") << everyCode;
    }
    void valuesComeBackExactly() {
        QFETCH(QString, value);
        // Writing "first" beforehand makes each row overwrite an existing key rather than add a
        // new one.
        WriteSetting("Extension", "first");
        WriteSetting("Extension", value);
        QCOMPARE(ReadSetting("Extension", QString("ps")), value);
        QCOMPARE(WindowFixture::storedValue("Extension"), value);  // on disk already
    }

    void booleans_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << true;
        // Any nonzero integer, including -1, reads as true, and the words are matched without
        // regard to case.
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("0") << "0" << false;
    }
    void booleans() {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(ToBoolean(text), expected);
    }

    void wordThatIsNoBooleanIsATypeMismatch() {
        for (const QString& text : {QString("yes"), QString(), QString("1x")}) {
            try {
                ToBoolean(text);
                // This is reached only if ToBoolean returned instead of throwing.
                QFAIL(qPrintable("accepted " + text));
            } catch (const Failure& failure) {
                QCOMPARE(failure.number(), int(Failure::TypeMismatch));
            }
        }
    }

    void unwritableStoreIsAFailure() {
        const QString file = StoreFilePath();
        QFile::remove(file);
        // A folder made at the store's own path makes writing the file fail, so WriteSetting must
        // throw.
        QVERIFY(QDir().mkpath(file));
        QVERIFY_THROWS_EXCEPTION(Failure, WriteSetting("Extension", "ps"));
        QDir().rmdir(file);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
