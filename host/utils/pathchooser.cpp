/*
 * Combines a line edit and a browse button into a path field that checks its text against an
 * expected kind. The text is the only copy of the path: filePath(), errorMessage() and
 * noteMessage() work from it afresh at each call. A text change leads to validate(), which shows
 * the outcome as text colour and tooltip, and then to the textChanged signal. The checks query the
 * file system, so the same text can become valid or invalid later.
 */
#include "pathchooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace Utils {

namespace {

// The path itself when it exists, else its closest parent that does.
QFileInfo nearestExistingAncestor(const FilePath &path)
{
    QFileInfo info(path.absoluteFilePath().toString());
    while (!info.exists()) {
        // With just "/a" present, "/a/b/c" goes to "/a/b" and then to "/a", where the loop ends.
        const QString parent = info.absolutePath();
        // A root is its own parent. Stopping here prevents an endless loop when the root itself
        // does not exist, and the caller then gets an entry that is not a folder.
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    return info;
}

} // namespace

PathChooser::PathChooser(QWidget *parent)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_browseButton(new QPushButton(tr("Browse..."), this))
{
    m_lineEdit->setObjectName("PathChooser.LineEdit");
    m_browseButton->setObjectName("PathChooser.BrowseButton");
    auto layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lineEdit, 1);
    layout->addWidget(m_browseButton);
    // Giving focus to the chooser puts the user straight into the line edit.
    setFocusProxy(m_lineEdit);
    // One line high, like the line edit it wraps: extra height in a layout is not its to take.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(m_lineEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Validating first means that receivers of textChanged already find the colour and tooltip
        // up to date.
        validate();
        emit textChanged(text);
    });
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &PathChooser::editingFinished);
    connect(m_browseButton, &QPushButton::clicked, this, &PathChooser::browse);
}

void PathChooser::setExpectedKind(Kind kind)
{
    m_kind = kind;
    // The same text can be valid for one kind and wrong for another, and no text change will
    // trigger the check here.
    validate();
}

FilePath PathChooser::filePath() const
{
    return FilePath::fromUserInput(m_lineEdit->text());
}

void PathChooser::setFilePath(const FilePath &path)
{
    setText(path.toUserOutput());
}

QString PathChooser::text() const
{
    return m_lineEdit->text();
}

void PathChooser::setText(const QString &text)
{
    // Setting equal text again would move the cursor to the end and clear the undo history.
    if (m_lineEdit->text() != text)
        m_lineEdit->setText(text);
}

void PathChooser::setPlaceholderText(const QString &text)
{
    m_lineEdit->setPlaceholderText(text);
}

void PathChooser::setReadOnly(bool readOnly)
{
    m_lineEdit->setReadOnly(readOnly);
    m_browseButton->setEnabled(!readOnly);
}

QString PathChooser::errorMessage() const
{
    const QString text = m_lineEdit->text().trimmed();
    // Empty text counts as valid for every kind, so a caller that requires a path has to test for
    // that itself.
    if (text.isEmpty())
        return {};
    const FilePath path = filePath();
    switch (m_kind) {
    case ExistingDirectory:
        if (!path.exists())
            return tr("The directory \"%1\" does not exist.").arg(path.toUserOutput());
        if (!path.isDir())
            return tr("The path \"%1\" is not a directory.").arg(path.toUserOutput());
        break;
    case Directory: {
        if (path.exists()) {
            if (!path.isDir())
                return tr("The path \"%1\" is not a directory.").arg(path.toUserOutput());
            break;
        }
        // It can be created when its nearest existing ancestor is a folder we may write in.
        const QFileInfo ancestor = nearestExistingAncestor(path);
        if (!ancestor.isDir()) {
            return tr("The folder \"%1\" cannot be created: \"%2\" is not a folder.")
                .arg(path.toUserOutput(), QDir::toNativeSeparators(ancestor.filePath()));
        }
        if (!ancestor.isWritable()) {
            return tr("The folder \"%1\" cannot be created: \"%2\" is not writable.")
                .arg(path.toUserOutput(), QDir::toNativeSeparators(ancestor.filePath()));
        }
        break;
    }
    case File:
        if (!path.exists())
            return tr("The file \"%1\" does not exist.").arg(path.toUserOutput());
        if (path.isDir())
            return tr("The path \"%1\" is not a file.").arg(path.toUserOutput());
        break;
    case SaveFile:
        // A missing file is fine here, since saving may create it, and so is an existing one.
        if (path.isDir())
            return tr("The path \"%1\" is a directory.").arg(path.toUserOutput());
        break;
    case Any:
        break;
    }
    return {};
}

QString PathChooser::noteMessage() const
{
    // The validity test comes before the note, so a folder that cannot be created gets an error
    // and no promise to create it.
    if (m_kind != Directory || m_lineEdit->text().trimmed().isEmpty() || !isValid())
        return {};
    if (!filePath().exists())
        return tr("The folder will be created.");
    return {};
}

bool PathChooser::isValid() const
{
    return errorMessage().isEmpty();
}

void PathChooser::validate()
{
    const QString error = errorMessage();
    QPalette palette = m_lineEdit->palette();
    // The normal colour comes from the chooser's own palette, because the line edit's may still
    // hold the red of an earlier error.
    palette.setColor(QPalette::Text,
                     error.isEmpty() ? QWidget::palette().color(QPalette::Text) : QColor(Qt::red));
    m_lineEdit->setPalette(palette);
    m_lineEdit->setToolTip(error.isEmpty() ? noteMessage() : error);
}

void PathChooser::browse()
{
    // A non-native dialog object rather than the static helpers: it looks the same on every
    // desktop and can be driven by tests.
    QFileDialog dialog(this);
    dialog.setObjectName("PathChooser.FileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const FilePath current = filePath();
    switch (m_kind) {
    case ExistingDirectory:
    case Directory:
        dialog.setWindowTitle(tr("Choose Directory"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // If the current path is not a directory, the dialog keeps its default starting folder.
        if (current.isDir())
            dialog.setDirectory(current.toString());
        break;
    case File:
        dialog.setWindowTitle(tr("Choose File"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        // The dialog opens in the folder that holds the current file.
        if (!current.isEmpty())
            dialog.setDirectory(current.parentDir().toString());
        break;
    case SaveFile:
        dialog.setWindowTitle(tr("Choose File"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case Any:
        dialog.setWindowTitle(tr("Choose File or Directory"));
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    }
    // Cancelling leaves the text as it was and emits nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return;
    const QString chosen = FilePath::fromString(files.first()).toUserOutput();
    // Changed text passes through validate() and textChanged before pathChosen is emitted.
    m_lineEdit->setText(chosen);
    emit pathChosen(chosen);
    // QLineEdit emits this for the user's own editing and not for setText(), so it is sent by hand
    // to let receivers treat a browsed path like a typed one.
    emit editingFinished();
}

} // namespace Utils
