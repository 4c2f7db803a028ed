#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Tesselo {

// What the steps from a model's reply to a suggestion need to know of the request.
struct SuggestionContext
{
    // The code after the cursor as the request read it: the rest of the cursor line first.
    QString textAfterCursor;
    QStringList stopWords;
    bool singleLine = false;
    // The reply came from a chat template and instruct replies are to be turned into code.
    bool instructReply = false;
};

// The road from a model's reply to the suggestion shown: one ordered list of named steps. Each
// step may change the text or drop it, with a reason the log and the status button show.
class SuggestionSteps
{
public:
    struct Suggestion
    {
        QString text;
        // Set by a step that drops the suggestion: why, in a few words.
        QString dropReason;
    };

    struct Step
    {
        QString name;
        void (*apply)(Suggestion &suggestion, const SuggestionContext &context);
    };

    struct Outcome
    {
        QString text;
        // The step that dropped the suggestion and its reason; both empty when it is kept.
        QString droppedBy;
        QString dropReason;
        // The steps that changed the text, in order.
        QStringList changedBy;

        bool dropped() const { return !droppedBy.isEmpty(); }
    };

    static const QList<Step> &steps();
    static Outcome run(const QString &reply, const SuggestionContext &context);

    // The suggestion without its end where that repeats the code right after the cursor.
    static QString withoutOverlap(const QString &text, const QString &textAfterCursor);
};

} // namespace Tesselo
