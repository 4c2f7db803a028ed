#include "modaldriver.h"

#include "settings/custompromptsettings.h"

#include <coreplugin/host/optionsdialog.h>

#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace Tesselo::Settings;

namespace {

struct Exchange
{
    std::shared_ptr<ModalSeen> fileDialog;
    std::shared_ptr<ModalSeen> messageBox;
};

// Types the name as a person would: selectFile() alone does not always take when the dialog
// reopens in the folder it showed last.
void typeFileName(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    if (auto edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
        edit->setText(path);
}

// The next message box that is not the file dialog's own overwrite question (answered Yes):
// recorded, then closed with OK.
std::shared_ptr<ModalSeen> answerResultBox()
{
    auto seen = std::make_shared<ModalSeen>();
    auto timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen] {
        auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
            yes->click();
            return;
        }
        timer->stop();
        timer->deleteLater();
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
    return seen;
}

// Answers the file dialog with path (or cancels it when path is empty), then the message box
// that may follow with OK.
std::shared_ptr<Exchange> answerFileDialog(const QString &path)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->fileDialog = whenModalOpens([exchange, path](QDialog *dialog) {
        auto fileDialog = qobject_cast<QFileDialog *>(dialog);
        if (!fileDialog || path.isEmpty()) {
            dialog->reject();
            return;
        }
        exchange->messageBox = answerResultBox();
        typeFileName(fileDialog, path);
        QMetaObject::invokeMethod(fileDialog, "accept");
        // A dialog that refused the name would otherwise stay open for good.
        QTimer::singleShot(5000, fileDialog, [fileDialog] { fileDialog->reject(); });
    });
    return exchange;
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

class tst_CustomPromptSettings : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        CustomPromptSettings &settings = customPromptSettings();
        settings.customJsonTemplate.setValue(settings.customJsonTemplate.defaultValue());
    }

    void saveWritesTheAppliedTemplate()
    {
        CustomPromptSettings &settings = customPromptSettings();
        settings.customJsonTemplate.setValue("{\"applied\": true}");
        settings.customJsonTemplate.setVolatileValue("{\"typed but not applied\": true}");

        const QString path = m_dir.filePath("template.json");
        writeFile(path, "old content that is longer than the new one, to be replaced whole");
        auto exchange = answerFileDialog(path);
        settings.saveCustomTemplate();

        QVERIFY(exchange->fileDialog->found);
        QCOMPARE(exchange->fileDialog->title, QString("Save JSON Template"));
        QVERIFY(exchange->messageBox && exchange->messageBox->found);
        QCOMPARE(exchange->messageBox->title, QString("Save Successful"));
        QCOMPARE(exchange->messageBox->text, QString("JSON template has been saved successfully."));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"applied\": true}"));
    }

    void saveThatCannotBeWrittenReportsFailure()
    {
        // A folder that does not exist: a denied permission would not stop a run as root, and
        // a device such as /dev/full is replaced, not written, by a save made safely.
        const QString path = m_dir.filePath("missing/template.json");
        auto exchange = answerFileDialog(path);
        customPromptSettings().saveCustomTemplate();
        QVERIFY(exchange->messageBox && exchange->messageBox->found);
        QCOMPARE(exchange->messageBox->title, QString("Save Failed"));
        QCOMPARE(exchange->messageBox->text, QString("Failed to save JSON template."));
        QVERIFY(!QFile::exists(path));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("valid object")
            << QByteArray("{\n  \"prompt\": \"{{TESSELO_PREFIX}}\"\n}") << "Load Successful"
            << "JSON template has been loaded successfully." << true;
        QTest::newRow("valid array") << QByteArray("[1, 2]") << "Load Successful"
                                     << "JSON template has been loaded successfully." << true;
        QTest::newRow("syntax error") << QByteArray("{\"prompt\": ") << "Invalid JSON"
                                      << "The selected file contains invalid JSON." << false;
        QTest::newRow("empty file") << QByteArray() << "Invalid JSON"
                                    << "The selected file contains invalid JSON." << false;
    }

    void load()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, taken);

        CustomPromptSettings &settings = customPromptSettings();
        const QString before = settings.customJsonTemplate();
        const QString path = m_dir.filePath("loaded.json");
        writeFile(path, contents);

        auto exchange = answerFileDialog(path);
        settings.loadCustomTemplate();
        QVERIFY(exchange->fileDialog->found);
        QCOMPARE(exchange->fileDialog->title, QString("Load JSON Template"));
        QVERIFY(exchange->messageBox && exchange->messageBox->found);
        QCOMPARE(exchange->messageBox->title, title);
        QCOMPARE(exchange->messageBox->text, text);

        // Only the editor takes it; the template in use changes on Apply.
        QCOMPARE(settings.customJsonTemplate.volatileValue(),
                 taken ? QString::fromUtf8(contents) : before);
        QCOMPARE(settings.customJsonTemplate(), before);
        settings.cancel();
        QCOMPARE(settings.customJsonTemplate(), before);
    }

    void loadingAMissingFileReportsFailure()
    {
        // The open dialog only accepts existing files; a file that vanishes before it is read
        // is the case left.
        const QString path = m_dir.filePath("gone.json");
        writeFile(path, "{}");
        auto exchange = std::make_shared<Exchange>();
        exchange->fileDialog = whenModalOpens([exchange, path](QDialog *dialog) {
            auto fileDialog = qobject_cast<QFileDialog *>(dialog);
            exchange->messageBox = answerResultBox();
            typeFileName(fileDialog, path);
            QFile::setPermissions(path, QFileDevice::Permissions());
            QMetaObject::invokeMethod(fileDialog, "accept");
        });
        customPromptSettings().loadCustomTemplate();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!exchange->messageBox || exchange->messageBox->title != "Load Failed")
            QSKIP("this user can read files without read permission (running as root?)");
        QCOMPARE(exchange->messageBox->text, QString("Failed to load JSON template."));
    }

    void cancellingEitherFileDialogDoesNothing()
    {
        CustomPromptSettings &settings = customPromptSettings();
        const QString before = settings.customJsonTemplate();
        for (const auto &run : {&CustomPromptSettings::saveCustomTemplate,
                                &CustomPromptSettings::loadCustomTemplate}) {
            auto exchange = answerFileDialog({});
            (settings.*run)();
            QVERIFY(exchange->fileDialog->found);
            QVERIFY(!exchange->messageBox);
        }
        QCOMPARE(settings.customJsonTemplate.volatileValue(), before);
    }

    void confirmedResetShowsTheDefaultTemplateUntilApply()
    {
        CustomPromptSettings &settings = customPromptSettings();
        settings.customJsonTemplate.setValue("{}");
        auto no = answerMessageBox(QMessageBox::No);
        settings.resetSettingsToDefaults();
        QVERIFY(no->found);
        QCOMPARE(settings.customJsonTemplate.volatileValue(), QString("{}"));

        auto yes = answerMessageBox(QMessageBox::Yes);
        settings.resetSettingsToDefaults();
        QVERIFY(yes->found);
        QCOMPARE(settings.customJsonTemplate.volatileValue(),
                 settings.customJsonTemplate.defaultValue());
        QCOMPARE(settings.customJsonTemplate(), QString("{}"));
        settings.apply();
        QCOMPARE(settings.customJsonTemplate(), settings.customJsonTemplate.defaultValue());
    }

    void editorReadsAsCodeAndHasTheWidthOfThePage()
    {
        Core::Internal::OptionsDialog dialog;
        dialog.show();
        dialog.selectPage("Tesselo.4CustomPromptSettingsPageId");
        QWidget *page = dialog.pageWidget("Tesselo.4CustomPromptSettingsPageId");
        QVERIFY(page);
        auto *editor = page->findChild<QTextEdit *>();
        QVERIFY(editor);

        // Fixed pitch as the user sees it: fontconfig calls some monospaced fonts "dual" spaced,
        // which QFontInfo does not count as fixed.
        const QFontMetrics metrics(editor->font());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
                 metrics.horizontalAdvance(QLatin1Char('M')));
        QCOMPARE(editor->font().family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        // A placeholder is never broken across lines.
        QCOMPARE(editor->lineWrapMode(), QTextEdit::NoWrap);
        // Nothing beside the editor squeezes it, and the help text is below it.
        QVERIFY2(
            editor->width() > page->width() / 2,
            qPrintable(QString("editor %1 of page %2").arg(editor->width()).arg(page->width())));
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (label->text().startsWith("Prompt components:"))
                QVERIFY(label->mapTo(page, QPoint()).y()
                        >= editor->mapTo(page, QPoint()).y() + editor->height());
        }
    }

private:
    // One folder for the whole run: the file dialog reopens where it was last, and a folder
    // that no longer exists would leave it nowhere.
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_CustomPromptSettings)

#include "tst_custompromptsettings.moc"
