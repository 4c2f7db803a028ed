#pragma once

#include "filepath.h"

#include <QWidget>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QPushButton;
QT_END_NAMESPACE

namespace Utils {

// A line edit for a path with a "Browse..." button that opens a file or folder chooser.
// A path that does not fit the expected kind is shown in red with a tool tip saying why; an
// acceptable path that needs something done (a folder to be created) keeps its colour and says
// so in the tool tip.
class PathChooser : public QWidget
{
    Q_OBJECT

public:
    // ExistingDirectory: a folder that exists. Directory: a folder that exists or can be
    // created. File: a file that exists. SaveFile: anything but a folder.
    enum Kind { ExistingDirectory, Directory, File, SaveFile, Any };

    explicit PathChooser(QWidget *parent = nullptr);

    void setExpectedKind(Kind kind);
    Kind expectedKind() const { return m_kind; }

    FilePath filePath() const;
    void setFilePath(const FilePath &path);
    QString text() const;
    void setText(const QString &text);

    void setPlaceholderText(const QString &text);
    void setReadOnly(bool readOnly);

    bool isValid() const;
    // Why the path does not fit the expected kind; empty when it fits.
    QString errorMessage() const;
    // What is worth knowing of a path that fits, such as "The folder will be created."; empty
    // otherwise.
    QString noteMessage() const;

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *browseButton() const { return m_browseButton; }

    // Opens the chooser dialog (the "Browse..." button does this).
    void browse();

signals:
    void textChanged(const QString &text);
    void editingFinished();
    // After the user picked a path in the chooser dialog.
    void pathChosen(const QString &path);

private:
    void validate();

    Kind m_kind = ExistingDirectory;
    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_browseButton = nullptr;
};

} // namespace Utils
