// Times RequestHandler::removeCodeBlockWrappers on 1 and 2 MiB texts of the shapes a model can
// send: many fenced blocks, an opening fence never closed, no fence at all, a lone closing fence.
// Linear work shows as about twice the time at 2 MiB.

#include "llmcore/requesthandler.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

QString repeated(const QString &start, const QString &unit, qsizetype size, const QString &end = {})
{
    QString text = start;
    while (text.size() < size)
        text += unit;
    return text + end;
}

} // namespace

int main()
{
    using Tesselo::LLMCore::RequestHandler;
    std::printf("%-36s %10s %10s\n", "text", "1 MiB ms", "2 MiB ms");
    struct Shape
    {
        const char *name;
        QString start, unit, end;
    };
    const Shape shapes[] = {
        {"many fenced blocks", {}, QStringLiteral("text\n```cpp\nint x = 1;\n```\n"), {}},
        {"opening fence, then plain words",
         QStringLiteral("```\n"),
         QStringLiteral("hello world\n"),
         {}},
        {"opening fence, then code",
         QStringLiteral("```cpp\n"),
         QStringLiteral("int x = 1; // ok\n"),
         {}},
        {"no fence", {}, QStringLiteral("a line `with` code\n"), {}},
        {"a closing fence at the end",
         {},
         QStringLiteral("line of text\n"),
         QStringLiteral("```\nend")},
    };
    for (const Shape &shape : shapes) {
        double ms[2];
        for (int mib : {1, 2}) {
            QString text = repeated(shape.start, shape.unit, mib * 1024 * 1024, shape.end);
            QElapsedTimer timer;
            timer.start();
            RequestHandler::removeCodeBlockWrappers(text);
            ms[mib - 1] = timer.nsecsElapsed() / 1e6;
        }
        std::printf("%-36s %10.1f %10.1f\n", shape.name, ms[0], ms[1]);
    }
    return 0;
}
