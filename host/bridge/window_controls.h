#pragma once

namespace quorrel::bridge {

// What the page's window commands act on: the window around the page, not
// the files.
class WindowControls {
public:
    virtual ~WindowControls() = default;

    // While the page runs an action that changes the list or the disk, the
    // menu items that would start another one are greyed.
    virtual void setMenuBusy(bool busy) = 0;
};

}  // namespace quorrel::bridge
