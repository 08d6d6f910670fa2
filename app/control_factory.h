#pragma once
// Makes the main window's controls from their inventory entries: the control library's control
// where it has one, a plain Qt widget where only a standard control is named, a small widget of
// app/control_widgets.h for the rest, and a bare object for the non-visual ones.

#include "app/control_inventory.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <string_view>

class QObject;
class QWidget;

namespace app {

// Dynamic properties every made control carries: its inventory kind and the panel it sits on.
inline constexpr char KindProperty[] = "inventoryKind";
inline constexpr char PanelProperty[] = "inventoryPanel";

// A control of any kind but a container, a child of `parent`, named as the inventory names it,
// with its caption, choices, range, default, hidden and enabled state and colours, and the looks
// the property tables beside the inventory give it (app/control_tables.h).
QObject* createControl(const ControlSpec& spec, QWidget* parent);

// Marks and styles a container made elsewhere as the inventory describes it.
void applyCommon(const ControlSpec& spec, QObject* control);

// One colour of a control by its role in the inventory: "color" (background), "brush" (a shape's
// or track bar's fill, shown as its background), "lamp" (a rocker switch's faces) and "back" (its
// background), "end" (a gradient button).
void applyColour(QObject* control, std::string_view role, const QColor& colour);

// Sets the caption of a control of any kind that has one; nothing for the others.
void setControlCaption(QObject* control, const QString& caption);

// The size a control is given where the inventory gives none; a width of 0 takes the rest of the row.
QSize preferredSize(const ControlSpec& spec, QWidget* parent);

}  // namespace app
