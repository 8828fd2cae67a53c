#pragma once

#include <cstddef>
#include <vector>

// The positions changed by overwrite typing, painted in the colours for changed bytes. A bit set
// indexed by position that only grows as far as the highest mark.
class THexChangeMarks {
public:
    [[nodiscard]] bool IsSet(int position) const {
        return position >= 0 && static_cast<size_t>(position) < Bits_.size() && Bits_[position];
    }
    void Set(int position, bool marked);
    // Drops every mark at `position` and above.
    void DropFrom(int position);
    void Clear() { Bits_.clear(); }
    [[nodiscard]] bool Empty() const;

private:
    std::vector<bool> Bits_;
};
