/*
 * Checks how a path chooser that expects a folder judges a typed path: validity, error text, note,
 * text colour and tool tip. The setup builds one temporary directory holding a folder, a file and
 * a folder without write permission, and the data rows name paths relative to it. The rows share
 * that directory, so judging a path must leave it unchanged: "new" has to stay absent for the rows
 * that expect it to be missing.
 */
#include <utils/pathchooser.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using Utils::PathChooser;

class tst_PathChooser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir("folder"));
        // Opening for writing creates the file, which stays empty; the rows "file" and "file/sub"
        // need a plain file of this name.
        QFile file(m_dir.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QDir(m_dir.path()).mkdir("locked"));
        // Without the write permission the folder can be entered and listed, but nothing can be
        // created in it, which "locked/sub" depends on.
        QVERIFY(
            QFile::setPermissions(m_dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    }

    void cleanupTestCase()
    {
        QFile::setPermissions(m_dir.filePath("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // An empty error cell means that the path is valid. The error is a fragment to be found in the
    // message, while the note has to match in full.
    void pathIsJudgedByTheExpectedKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("note");

        const int directory = PathChooser::Directory;
        const int existing = PathChooser::ExistingDirectory;
        QTest::newRow("folder that exists") << directory << "folder"
                                            << ""
                                            << "";
        QTest::newRow("folder that does not exist yet") << directory << "new"
                                                        << ""
                                                        << "The folder will be created.";
        QTest::newRow("folders several levels deep that do not exist yet")
            << directory << "new/deeper/deepest"
            << ""
            << "The folder will be created.";
        QTest::newRow("file where the folder should be") << directory << "file"
                                                         << "is not a directory"
                                                         << "";
        QTest::newRow("folder below a file cannot be created") << directory << "file/sub"
                                                               << "cannot be created"
                                                               << "";
        QTest::newRow("folder in a folder we may not write in cannot be created")
            << directory << "locked/sub"
            << "is not writable"
            << "";
        QTest::newRow("an existing folder is required") << existing << "new"
                                                        << "does not exist"
                                                        << "";
    }

    void pathIsJudgedByTheExpectedKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, error);
        QFETCH(QString, note);
        // Root passes write checks whatever the permission bits say, so for root "locked/sub"
        // would not give the expected error.
        if (path.startsWith("locked") && QFileInfo(m_dir.filePath("locked")).isWritable())
            QSKIP("This user may write in a read-only folder (running as root?).");

        PathChooser chooser;
        chooser.setExpectedKind(PathChooser::Kind(kind));
        chooser.setText(m_dir.filePath(path));

        QCOMPARE(chooser.isValid(), error.isEmpty());
        // A search for an empty fragment succeeds in whatever text, so a valid path needs its own
        // check that the message is empty.
        QVERIFY2(error.isEmpty() ? chooser.errorMessage().isEmpty()
                                 : chooser.errorMessage().contains(error),
                 qPrintable(chooser.errorMessage()));
        QCOMPARE(chooser.noteMessage(), note);
        // Only an error is shown in red; the tool tip says what there is to say.
        const bool red = chooser.lineEdit()->palette().color(QPalette::Text) == QColor(Qt::red);
        QCOMPARE(red, !error.isEmpty());
        QCOMPARE(chooser.lineEdit()->toolTip(), error.isEmpty() ? note : chooser.errorMessage());
        // Judging a path creates nothing.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("new")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_PathChooser)

#include "tst_pathchooser.moc"
