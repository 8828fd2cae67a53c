#pragma once

// The word size chosen in the chip selection for a 93-series part: fixed by parts without an ORG pin,
// the user's choice (8 or 16) for parts with one. 16 is what an ORG pin left open selects on most parts.
struct TMicrowireSelection {
    int Org = 16;
    bool HasOrgPin = true;
};
