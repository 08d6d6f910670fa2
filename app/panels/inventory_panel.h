#pragma once
// What every panel of the main window shares: its controls made from the inventory, placed where
// the inventory puts them or, in the order the inventory lists them, in columns that keep each
// group together; and typed access to them by name.

#include "app/control_inventory.h"
#include "controls/movable_panel.h"

#include <QFrame>
#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

namespace app {

// Controls by name.
class ControlMap {
public:
    void add(QObject* control);
    QObject* find(const QString& name) const { return map_.value(name); }
    template <class T>
    T* get(const QString& name) const {
        return qobject_cast<T*>(find(name));
    }
    const QHash<QString, QObject*>& all() const { return map_; }

private:
    QHash<QString, QObject*> map_;
};

// How a panel arranges the controls the inventory leaves to it.
struct PanelPlan {
    QSize size;                    // where the inventory gives none; height 0: as tall as the contents
    int columnWidth = 0;           // 0: the whole flow area is one column
    QRect flowArea;                // empty: the panel less a small margin
    QRect moreArea;                // where the flow goes on, in one column, when flowArea is full
    QHash<QString, QRect> places;  // controls placed by the panel itself
    int fontPixels = 0;            // a smaller font where much is to fit; 0: the window's
    int gap = 2;                   // between neighbouring controls
};

// Everything one build needs: the inventory and the window-wide map that every control joins.
struct PanelBuild {
    const ControlInventory& inventory;
    ControlMap& all;
};

// Makes the controls whose parent is `panel`'s name (containers through makePanel), places them
// and records them in `own` and `build.all`. A panel with no design height takes the height of
// what it holds.
void buildPanelControls(QWidget* panel, const PanelPlan& plan, PanelBuild& build, ControlMap& own);

// A container of the inventory by name: the panel classes of app/panels, a plain one otherwise.
QWidget* makePanel(const ControlSpec& spec, QWidget* parent, PanelBuild& build);

// A panel's own controls, typed by name.
class PanelControls {
public:
    template <class T>
    T* control(const QString& name) const {
        return controls_.get<T>(name);
    }
    const ControlMap& controls() const { return controls_; }

protected:
    ControlMap controls_;
};

// A fixed panel of the window.
class Panel : public QFrame, public PanelControls {
public:
    Panel(const QString& name, const PanelPlan& plan, PanelBuild& build, QWidget* parent);
};

// A panel the operator can drag.
class MovablePanel : public ctl::TzMovePanel, public PanelControls {
public:
    MovablePanel(const QString& name, const PanelPlan& plan, PanelBuild& build, QWidget* parent);
};

}  // namespace app
