#include "editing_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quorrel {

EditingKeyRouter::EditingKeyRouter(QWidget* view, std::function<bool(const QKeySequence&)> activate)
    : QObject(view), view_(view), activate_(std::move(activate)) {
    qApp->installEventFilter(this);
}

// The web view draws through a child widget of its own that holds the focus
// and may be replaced, so the test is on the whole subtree.
bool EditingKeyRouter::hasFocusInside() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == view_ || view_->isAncestorOf(focus));
}

bool EditingKeyRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys the view hands back unused arrive at its parents while it still
    // has the focus: they were the page's to use.
    if (widget == nullptr || widget->window() != view_->window() || hasFocusInside()) return false;

    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    if (!activate_(pressed)) return false;
    event->accept();
    return true;
}

}  // namespace quorrel
