/*
 * Turns a model's raw reply into the text to offer, or into a reason to offer nothing. run()
 * passes one Suggestion through the table of steps; a step may rewrite the text or set dropReason,
 * which ends the run. Each step sees what the earlier ones left, so the table's order matters:
 * stop words go before the text is compared with the code after the cursor, and the blank test
 * comes last to catch a text emptied on the way.
 */
#include "suggestionsteps.h"

#include "codehandler.h"

#include "llmcore/requesthandler.h"

namespace Tesselo {

namespace {

using Suggestion = SuggestionSteps::Suggestion;

const QString repeatsReason = QStringLiteral("repeats the code after the cursor");

void removeStopWords(Suggestion &suggestion, const SuggestionContext &context)
{
    suggestion.text = LLMCore::RequestHandler::removeStopWords(suggestion.text, context.stopWords);
}

// As the request handler cuts a single line: the text up to the first line break, trimmed.
void keepFirstLine(Suggestion &suggestion, const SuggestionContext &context)
{
    if (!context.singleLine)
        return;
    const qsizetype lineEnd = suggestion.text.indexOf(u'\n');
    // A text without a line break keeps its outer blanks, and one that starts with a line break
    // becomes empty.
    if (lineEnd >= 0)
        suggestion.text = suggestion.text.left(lineEnd).trimmed();
}

void handleInstructReply(Suggestion &suggestion, const SuggestionContext &context)
{
    if (context.instructReply)
        suggestion.text = CodeHandler::processText(suggestion.text);
}

// Blanks of any kind count as one: a repeat laid out differently is still a repeat.
void dropRepeats(Suggestion &suggestion, const SuggestionContext &context)
{
    const QString text = suggestion.text.simplified();
    // Any string starts with the empty one, so without the first test a blank reply would be
    // dropped here as a repeat.
    if (!text.isEmpty() && context.textAfterCursor.simplified().startsWith(text))
        suggestion.dropReason = repeatsReason;
}

void removeOverlap(Suggestion &suggestion, const SuggestionContext &context)
{
    const QString text = SuggestionSteps::withoutOverlap(suggestion.text, context.textAfterCursor);
    // An unchanged text leaves before the blank test below, so one that was already blank is not
    // called a repeat on that account.
    if (text == suggestion.text)
        return;
    if (text.trimmed().isEmpty())
        suggestion.dropReason = repeatsReason;
    suggestion.text = text;
}

void dropBlank(Suggestion &suggestion, const SuggestionContext &)
{
    if (suggestion.text.trimmed().isEmpty())
        suggestion.dropReason = QStringLiteral("is blank");
}

QString withoutTrailingBlanks(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end).toString();
}

} // namespace

const QList<SuggestionSteps::Step> &SuggestionSteps::steps()
{
    static const QList<Step> list{
        {QStringLiteral("stop words"), removeStopWords},
        {QStringLiteral("first line"), keepFirstLine},
        {QStringLiteral("instruct reply"), handleInstructReply},
        {QStringLiteral("repeats what follows"), dropRepeats},
        {QStringLiteral("overlap with what follows"), removeOverlap},
        {QStringLiteral("blank"), dropBlank},
    };
    return list;
}

SuggestionSteps::Outcome SuggestionSteps::run(const QString &reply,
                                              const SuggestionContext &context)
{
    Outcome outcome;
    Suggestion suggestion{reply, {}};
    for (const Step &step : steps()) {
        const QString before = suggestion.text;
        step.apply(suggestion, context);
        // On a drop the outcome's text stays empty, and changedBy names only the steps before the
        // one that dropped it.
        if (!suggestion.dropReason.isEmpty()) {
            outcome.droppedBy = step.name;
            outcome.dropReason = suggestion.dropReason;
            return outcome;
        }
        if (suggestion.text != before)
            outcome.changedBy << step.name;
    }
    outcome.text = suggestion.text;
    return outcome;
}

QString SuggestionSteps::withoutOverlap(const QString &text, const QString &textAfterCursor)
{
    const QStringView after(textAfterCursor);
    // The end of the text is the start of what follows: `y > 0) {` before `) {`.
    for (qsizetype length = qMin(text.size(), after.size()); length > 0; --length) {
        // Longest match first: for `a))` before `))` both parentheses go, where counting up would
        // cut only one.
        if (QStringView(text).endsWith(after.left(length)))
            return text.left(text.size() - length);
    }

    const qsizetype cursorLineEnd = after.indexOf(u'\n');
    const QStringView restOfLine
        = (cursorLineEnd < 0 ? after : after.left(cursorLineEnd)).trimmed();
    const qsizetype firstLineEnd = text.indexOf(u'\n');
    if (firstLineEnd < 0)
        return text;

    // A first line that ends with the rest of the cursor line rewrote that line and went on
    // past it: what it adds before the rest is the suggestion.
    if (!restOfLine.isEmpty()) {
        const QString firstLine = withoutTrailingBlanks(QStringView(text).left(firstLineEnd));
        // With `);` left on the cursor line, the reply `x, y);` followed by a line `return x;`
        // becomes `x, y`; the later lines are discarded with the repeat.
        if (firstLine.endsWith(restOfLine))
            return firstLine.left(firstLine.size() - restOfLine.size());
    }

    // Its last lines are the lines that follow the cursor line.
    if (cursorLineEnd < 0 || !restOfLine.isEmpty())
        return text;
    const QStringList lines = text.split(u'\n');
    const QList<QStringView> following = after.sliced(cursorLineEnd + 1).split(u'\n');
    // The first line continues the cursor line, so it is never compared, hence size() - 1. Lines
    // are compared trimmed: `a;` and an indented `}` before a following line `}` leaves `a;`,
    // though the exact match above missed it.
    for (qsizetype count = qMin(lines.size() - 1, following.size()); count > 0; --count) {
        bool same = true;
        for (qsizetype i = 0; i < count && same; ++i) {
            same = QStringView(lines.at(lines.size() - count + i)).trimmed()
                   == following.at(i).trimmed();
        }
        // A matching block that opens with a blank line is passed over, and shorter ones are still
        // tried.
        if (same && !lines.at(lines.size() - count).trimmed().isEmpty())
            return lines.mid(0, lines.size() - count).join(u'\n');
    }
    return text;
}

} // namespace Tesselo
