// Times the context of one completion request (DocumentContextReader::prepareContext, header
// scan included) on documents of 1,000, 10,000 and 100,000 lines with the cursor in the middle,
// beside one QTextDocument::toPlainText() of the same document; and the changes manager's cost
// per typed character in a 10,000-line document beside the editor's own cost of inserting it.
// Every figure is the median of several rounds.

#include "completion/changesmanager.h"
#include "completion/documentcontextreader.h"
#include "settings/codecompletionsettings.h"
#include "settings/requestsettings.h"

#include <coreplugin/host/coresetup.h>
#include <coreplugin/icore.h>
#include <texteditor/textdocument.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int rounds = 9;

// Microseconds of one call of work, the median of the rounds, each round timing enough calls.
// prepare runs before each call, untimed.
double medianMicroseconds(const std::function<void()> &work,
                          int callsPerRound,
                          const std::function<void()> &prepare = {})
{
    std::vector<double> perCall;
    for (int round = 0; round < rounds; ++round) {
        qint64 nanoseconds = 0;
        QElapsedTimer timer;
        if (!prepare)
            timer.start();
        for (int call = 0; call < callsPerRound; ++call) {
            if (prepare) {
                prepare();
                timer.start();
            }
            work();
            if (prepare)
                nanoseconds += timer.nsecsElapsed();
        }
        if (!prepare)
            nanoseconds = timer.nsecsElapsed();
        perCall.push_back(double(nanoseconds) / 1000.0 / callsPerRound);
    }
    std::sort(perCall.begin(), perCall.end());
    return perCall[perCall.size() / 2];
}

// Source-like text: functions with an ordinary comment every few lines, optionally opened by a
// licence header.
QString sourceText(int lines, bool header, bool comments)
{
    QStringList text;
    if (header) {
        text << "// Copyright (C) 2024 The Tesselo Authors"
             << "// SPDX-License-Identifier: GPL-3.0-only"
             << "";
    }
    for (int line = int(text.size()); line < lines; ++line) {
        switch (line % 6) {
        case 0:
            text << (comments ? QStringLiteral("// Returns the value of item %1.").arg(line)
                              : QStringLiteral("int value%1 = %1;").arg(line));
            break;
        case 1:
            text << QStringLiteral("int function%1(int argument)").arg(line);
            break;
        case 2:
            text << "{";
            break;
        case 3:
            // A year in the code and a name in the comment: no notice.
            text << QStringLiteral("    return argument * %1 + 2024;%2")
                        .arg(line)
                        .arg(comments ? QStringLiteral(" /* Sums Up */") : QString());
            break;
        case 4:
            text << "}";
            break;
        default:
            text << "";
        }
    }
    return text.join('\n');
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    Core::Host::setSettingsPath(settingsFolder.path());

    auto &settings = Tesselo::Settings::codeCompletionSettings();
    settings.ccReadStringsBeforeCursor.setValue(50);
    settings.ccReadStringsAfterCursor.setValue(30);
    settings.ccUseFilePathInContext.setValue(true);
    settings.ccUseProjectChangesCache.setValue(true);

    struct Shape
    {
        const char *name;
        bool header;
        bool comments;
    };
    const Shape shapes[] = {
        {"licence header, comments", true, true},
        {"no header, comments", false, true},
        {"no comment at all", false, false},
    };

    std::printf("prepareContext, cursor in the middle; us per request (median of %d rounds)\n",
                rounds);
    std::printf("%-26s %8s %12s %12s %12s %12s %12s %8s\n",
                "document",
                "lines",
                "toPlainText",
                "after edit",
                "top edit",
                "unchanged",
                "full file",
                "ratio");
    for (const Shape &shape : shapes) {
        for (int lines : {1000, 10000, 100000}) {
            TextEditor::TextDocument document;
            document.setFilePath(Utils::FilePath::fromString("/project/src/main.cpp"));
            document.setMimeType("text/x-c++src");
            document.setPlainText(sourceText(lines, shape.header, shape.comments));
            QTextDocument *text = document.document();
            const int line = lines / 2;
            const int calls = lines >= 100000 ? 5 : 50;

            const double plainText = medianMicroseconds([&] { (void)text->toPlainText(); }, calls);
            // Each request follows an edit, as while typing: one in the middle (the cursor's
            // line), and one on the first line, which always makes the header scan read again.
            QTextCursor cursor(text->findBlockByNumber(line));
            cursor.movePosition(QTextCursor::EndOfBlock);
            QTextCursor top(text);
            // A request takes the settings, then reads the context with them.
            const auto readContext = [&] {
                (void)Tesselo::DocumentContextReader(
                    &document, Tesselo::Settings::completionRequestSettings().context)
                    .prepareContext(line, 0);
            };
            const auto requestAfterEdit = [&](QTextCursor &edited) {
                return medianMicroseconds(readContext, calls, [&] {
                    edited.insertText("x");
                    edited.deletePreviousChar();
                });
            };
            settings.ccReadFullFile.setValue(false);
            const double afterEdit = requestAfterEdit(cursor);
            const double afterTopEdit = requestAfterEdit(top);
            const double unchanged = medianMicroseconds(readContext, calls);
            settings.ccReadFullFile.setValue(true);
            const double fullFile = medianMicroseconds(readContext, calls);
            settings.ccReadFullFile.setValue(false);
            std::printf("%-26s %8d %12.1f %12.1f %12.1f %12.1f %12.1f %8.2f\n",
                        shape.name,
                        lines,
                        plainText,
                        afterEdit,
                        afterTopEdit,
                        unchanged,
                        fullFile,
                        qMax(afterEdit, afterTopEdit) / plainText);
        }
    }

    // One typed character in the middle of a 10,000-line document: the editor's insertion
    // alone, then the changes manager recording it. Typing goes on in new lines of ordinary
    // length, as a person types.
    TextEditor::TextDocument document;
    document.setPlainText(sourceText(10000, true, true));
    QTextCursor cursor(document.document()->findBlockByNumber(5000));
    cursor.movePosition(QTextCursor::EndOfBlock);
    const QString typed = QStringLiteral("\n    const int total = first + second * 2;");
    qsizetype next = 0;
    const auto typeOne = [&] {
        cursor.insertText(QString(typed.at(next)));
        next = (next + 1) % typed.size();
    };
    const int calls = 2000;
    const double insertion = medianMicroseconds(typeOne, calls);
    auto &changes = Tesselo::ChangesManager::instance();
    const int maxChanges = int(settings.ccMaxChangesCacheSize());
    const double withRecord = medianMicroseconds(
        [&] {
            typeOne();
            changes.recordChange(&document, cursor.position() - 1, 0, 1, maxChanges);
        },
        calls);
    const double record = medianMicroseconds(
        [&] { changes.recordChange(&document, cursor.position() - 1, 0, 1, maxChanges); }, calls);
    std::printf("\nOne typed character, 10,000 lines; us per character (median of %d rounds)\n",
                rounds);
    std::printf("editor's insertion %8.3f   insertion and record %8.3f   record alone %8.3f   "
                "ratio %6.3f\n",
                insertion,
                withRecord,
                record,
                record / insertion);
    return 0;
}
