/*
 * Exposes skin controls to assistive tools through Qt's accessibility. A factory, installed once,
 * builds an interface for each control whose Access() gives a role. That interface answers name,
 * value, state, actions and, for lists, children from the control's Access callbacks. List rows
 * have no widget, so each row gets a small interface, registered with QAccessible on first request
 * and kept by id in the list's interface, which deletes them with itself. Callbacks may be unset
 * and are tested before use; the value methods are reached only through interface_cast, which
 * hands them out only when Range is set.
 */
#include "skin/kaccessible.h"

#include <map>

#include <QAccessibleWidget>
#include <QPointer>

#include "skin/kcontrol.h"

namespace kolvarin {

namespace {

QAccessible::Role RoleOf(TKRole role)
{
    switch (role) {
    case TKRole::Button: return QAccessible::Button;
    case TKRole::CheckBox: return QAccessible::CheckBox;
    case TKRole::Slider: return QAccessible::Slider;
    case TKRole::Label: return QAccessible::StaticText;
    case TKRole::List: return QAccessible::List;
    // Any other role is exposed as a plain client area.
    default: return QAccessible::Client;
    }
}

// One row of a list control; valid while the list has the row.
class TKRowAccessible : public QAccessibleInterface {
public:
    TKRowAccessible(TKControl* list, int row) : list_(list), row_(row) {}

    // A row is valid only while the control lives, since the QPointer turns null when it goes, and
    // while the row is below the current count. A list that shrank makes its higher rows invalid
    // instead of reading past the end.
    bool isValid() const override { return list_ && list_->Access().RowCount && row_ < list_->Access().RowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Only the name is given. It is read on each request, so it follows the list's current data.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid() || !list_->Access().RowText)
            return {};
        return QString::fromStdU16String(list_->Access().RowText(row_));
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Rows are drawn, not placed: the list's own rectangle stands for them.
    QRect rect() const override { return list_ ? QRect(list_->mapToGlobal(QPoint(0, 0)), list_->size()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && list_->Access().RowSelected && list_->Access().RowSelected(row_);
        s.invalid = !isValid();
        return s;
    }

private:
    QPointer<TKControl> list_;
    int row_;
};

class TKControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TKControlAccessible(TKControl* control) : QAccessibleWidget(control, RoleOf(control->Access().Role)) {}
    ~TKControlAccessible() override
    {
        // The rows are held by QAccessible under their ids; deleting them here ends them together
        // with the list's interface.
        for (const auto& [row, id] : rows_)
            QAccessible::deleteAccessibleInterface(id);
    }

    TKControl& Control() const { return *static_cast<TKControl*>(widget()); }
    const TKAccess& Access() const { return Control().Access(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QString::fromStdU16String(Control().AccessName());
        if (t == QAccessible::Value && Access().Role == TKRole::Slider && Access().Range)
            return QString::number(Access().Range().Value);
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // An element the skin does not use has no size.
        if (Control().size().isEmpty())
            s.invisible = true;
        if (Access().Role == TKRole::CheckBox) {
            s.checkable = true;
            // An unset Checked callback reads as not checked.
            s.checked = Access().Checked && Access().Checked();
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Because only a slider with a Range gets the value interface, the value methods below
        // call Range without testing it.
        if (t == QAccessible::ValueInterface && Access().Role == TKRole::Slider && Access().Range)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The press or toggle action is added only when Press is set, and it goes at the front of
        // the inherited names.
        if (Access().Role == TKRole::Button && Access().Press)
            names.prepend(pressAction());
        else if (Access().Role == TKRole::CheckBox && Access().Press)
            names.prepend(toggleAction());
        return names;
    }

    void doAction(const QString& name) override
    {
        // Either name calls Press, whatever the role.
        if ((name == pressAction() || name == toggleAction()) && Access().Press)
            Access().Press();
        else
            QAccessibleWidget::doAction(name);
    }

    // A list's rows are its children.
    int childCount() const override
    {
        if (Access().Role == TKRole::List)
            return Access().RowCount ? Access().RowCount() : 0;
        return QAccessibleWidget::childCount();
    }

    QAccessibleInterface* child(int index) const override
    {
        if (Access().Role != TKRole::List)
            return QAccessibleWidget::child(index);
        if (index < 0 || index >= childCount())
            return nullptr;
        // A row asked for again returns the interface registered earlier, so each row index has
        // one object. rows_ is mutable because child() is const.
        if (const auto known = rows_.find(index); known != rows_.end())
            return QAccessible::accessibleInterface(known->second);
        // The row is known by its index alone; if the list shrinks later, this interface stays
        // cached and reports invalid.
        auto* row = new TKRowAccessible(&Control(), index);
        rows_[index] = QAccessible::registerAccessibleInterface(row);
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (Access().Role != TKRole::List)
            return QAccessibleWidget::indexOfChild(child);
        // Only rows handed out earlier can be found; any other child gives -1.
        for (const auto& [row, id] : rows_)
            if (QAccessible::accessibleInterface(id) == child)
                return row;
        return -1;
    }

    QVariant currentValue() const override { return qlonglong(Access().Range().Value); }
    QVariant maximumValue() const override { return qlonglong(Access().Range().Max); }
    QVariant minimumValue() const override { return qlonglong(Access().Range().Min); }
    QVariant minimumStepSize() const override { return qlonglong(TKControl::SliderStep(Access().Range(), false)); }
    void setCurrentValue(const QVariant& value) override
    {
        // A value that does not convert to a number is ignored.
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (ok && Access().SetValue)
            Access().SetValue(v);
    }

private:
    mutable std::map<int, QAccessible::Id> rows_;
};

QAccessibleInterface* ControlFactory(const QString&, QObject* object)
{
    auto* control = dynamic_cast<TKControl*>(object);
    // Returning null for anything but a TKControl with a role leaves those objects to Qt's other
    // interfaces.
    if (!control || control->Access().Role == TKRole::None)
        return nullptr;
    return new TKControlAccessible(control);
}

} // namespace

void InstallControlAccessibility()
{
    // A function-local static runs the lambda once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(ControlFactory);
        return true;
    }();
    (void)installed;
}

} // namespace kolvarin
