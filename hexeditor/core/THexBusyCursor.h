#pragma once

#include <functional>

// The busy (hourglass) cursor as a stack. Push saves the current cursor and shows the busy one; pop
// restores the saved one. The GUI fills the two hooks; without them only the depth is counted.
// Long operations hold a THexBusyCursor for their whole run, so every exit pops.
class THexBusyCursor {
public:
    THexBusyCursor() { Push(); }
    ~THexBusyCursor() { Pop(); }
    THexBusyCursor(const THexBusyCursor&) = delete;
    THexBusyCursor& operator=(const THexBusyCursor&) = delete;

    static void Push();
    static void Pop();
    [[nodiscard]] static int Depth();
    // Counts every push since the program started; lets a test tell whether an operation showed it.
    [[nodiscard]] static long PushCount();
    static void SetHooks(std::function<void()> push, std::function<void()> pop);
};
