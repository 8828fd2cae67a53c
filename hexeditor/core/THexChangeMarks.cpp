#include "THexChangeMarks.h"

#include <algorithm>

void THexChangeMarks::Set(int position, bool marked) {
    if (position < 0)
        return;
    const auto index = static_cast<size_t>(position);
    if (index >= Bits_.size()) {
        if (!marked)
            return;
        Bits_.resize(index + 1, false);
    }
    Bits_[index] = marked;
}

void THexChangeMarks::DropFrom(int position) {
    if (position < 0)
        position = 0;
    if (static_cast<size_t>(position) < Bits_.size())
        Bits_.resize(static_cast<size_t>(position));
}

bool THexChangeMarks::Empty() const {
    return std::find(Bits_.begin(), Bits_.end(), true) == Bits_.end();
}
