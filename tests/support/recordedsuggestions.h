#pragma once

// Model replies as they came, with the code after the cursor they came for and the suggestion
// each should become: for the suggestion steps' test and their benchmark.

namespace TestSupport {

struct RecordedSuggestion
{
    const char *name;
    const char *reply;
    const char *after;
    bool singleLine;
    bool instruct;
    // What is shown; empty when the reply is dropped.
    const char *shown;
    // The step that drops it; empty when it is shown.
    const char *droppedBy;
};

inline constexpr RecordedSuggestion recordedSuggestions[] = {
    {"the end repeats the rest of the line",
     "y > 0) {",
     ") {\n    run();\n}",
     false,
     false,
     "y > 0",
     ""},
    {"a closing bracket and semicolon repeated",
     "\"hello\");",
     ");\n",
     false,
     false,
     "\"hello\"",
     ""},
    {"nothing of what follows", "value = 42;", "\n}\n", false, false, "value = 42;", ""},
    {"only the rest of the line", ") {", ") {\n}", false, false, "", "repeats what follows"},
    {"only the following lines, laid out otherwise",
     "\n  run();\n}",
     "\n    run();\n}\n",
     false,
     false,
     "",
     "repeats what follows"},
    {"blank", "  \n\t", "\n", false, false, "", "blank"},
    {"a first line that rewrites the rest of the cursor line and goes on",
     " > 0) {\n        run();\n    }",
     ") {\n    other();\n}",
     false,
     false,
     " > 0",
     ""},
    {"its last lines are the lines that follow",
     "\n    run();\n}",
     "\n}\nint next;",
     false,
     false,
     "\n    run();",
     ""},
    {"single-line mode keeps the first line",
     "first();\nsecond();",
     "\n",
     true,
     false,
     "first();",
     ""},
    {"stop words go", "value<|endoftext|>", "\n", false, false, "value", ""},
    {"an instruct reply becomes code", "```cpp\nint x;\n```", "\n", false, true, "int x;", ""},
    {"a call's arguments before its closing bracket", "a, b)", ");\n", false, false, "a, b", ""},
    {"a statement before the next line's brace",
     "\n    return x;\n}",
     "\n}\n",
     false,
     false,
     "\n    return x;",
     ""},
};

// The stop word the recorded replies were made with.
inline constexpr char recordedStopWord[] = "<|endoftext|>";

} // namespace TestSupport
