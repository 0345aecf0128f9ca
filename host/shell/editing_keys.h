#pragma once

#include <QKeySequence>
#include <QObject>
#include <functional>

class QWidget;

namespace quorrel {

// Delivers the menu's editing keys (select all, undo, redo, delete a word,
// delete a line), which are not shortcuts of the window (see AppMenu).
// While the web view has the keyboard focus they are the page's: in a text
// field they edit the text, elsewhere the page activates the menu item. With
// the focus anywhere else in the window, a press activates the item here.
class EditingKeyRouter : public QObject {
    Q_OBJECT

public:
    // activate answers whether a menu item has the key (and was activated).
    EditingKeyRouter(QWidget* view, std::function<bool(const QKeySequence&)> activate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasFocusInside() const;

    QWidget* view_;
    std::function<bool(const QKeySequence&)> activate_;
};

}  // namespace quorrel
