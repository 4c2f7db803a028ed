#pragma once

#include <utils/filepath.h>
#include <utils/id.h>

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace Utils {
class AspectContainer;
}

namespace Core {

// A page widget made by a page's widget creator. The options dialog calls apply() on Apply
// and OK, cancel() on Cancel, and finish() when it closes.
class IOptionsPageWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    void setOnApply(const std::function<void()> &func) { m_onApply = func; }
    void setOnCancel(const std::function<void()> &func) { m_onCancel = func; }
    void setOnFinish(const std::function<void()> &func) { m_onFinish = func; }

    virtual void apply()
    {
        if (m_onApply)
            m_onApply();
    }
    virtual void cancel()
    {
        if (m_onCancel)
            m_onCancel();
    }
    virtual void finish()
    {
        if (m_onFinish)
            m_onFinish();
    }

private:
    std::function<void()> m_onApply;
    std::function<void()> m_onCancel;
    std::function<void()> m_onFinish;
};

// One page of the options dialog. Pages register themselves on construction (so a static
// page of a plug-in library exists as soon as the library is loaded) and unregister when
// destroyed. The dialog lists pages by category and, within a category, by id.
class IOptionsPage
{
public:
    explicit IOptionsPage(bool registerGlobally = true);
    virtual ~IOptionsPage();

    IOptionsPage(const IOptionsPage &) = delete;
    IOptionsPage &operator=(const IOptionsPage &) = delete;

    static const QList<IOptionsPage *> allOptionsPages();

    Utils::Id id() const { return m_id; }
    QString displayName() const { return m_displayName; }
    Utils::Id category() const { return m_category; }
    QString displayCategory() const { return m_displayCategory; }
    Utils::FilePath categoryIconPath() const { return m_categoryIconPath; }

    // For pages with a widget of their own. The dialog calls apply(), cancel() and finish() of
    // a widget that is an IOptionsPageWidget.
    using WidgetCreator = std::function<QWidget *()>;
    void setWidgetCreator(const WidgetCreator &creator);

    // The page's widget, made on first call and kept until finish().
    virtual QWidget *widget();
    virtual void apply();
    virtual void cancel();
    virtual void finish();

protected:
    // A page describes itself, in its constructor.
    void setId(Utils::Id id) { m_id = id; }
    void setDisplayName(const QString &displayName) { m_displayName = displayName; }
    void setCategory(Utils::Id category) { m_category = category; }
    void setDisplayCategory(const QString &displayCategory) { m_displayCategory = displayCategory; }
    void setCategoryIconPath(const Utils::FilePath &path) { m_categoryIconPath = path; }

    // The page's widget is built from the container's layouter; Apply applies and writes the
    // container, Cancel drops its pending edits.
    void setSettingsProvider(const std::function<Utils::AspectContainer *()> &provider);

private:
    Utils::AspectContainer *settings() const;

    Utils::Id m_id;
    Utils::Id m_category;
    QString m_displayName;
    QString m_displayCategory;
    Utils::FilePath m_categoryIconPath;
    std::function<Utils::AspectContainer *()> m_settingsProvider;
    WidgetCreator m_widgetCreator;
    QPointer<QWidget> m_widget;
};

} // namespace Core
