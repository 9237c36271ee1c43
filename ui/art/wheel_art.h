// The fortune wheel: the turning disc with one coloured sector per prize, its rim studs and hub, and the
// fixed pointer that stands over the top of the disc.
#pragma once

#include "platform/geometry.h"
#include "platform/picture.h"

namespace gr {

inline constexpr int kWheelMinSectors = 2;
inline constexpr int kWheelMaxSectors = 24;
inline constexpr float kWheelUnits = 440;      // the disc's side in canvas units
inline constexpr float kWheelRimRadius = 206;  // the rim's inner edge, where the sectors end

// Sector k (0-based) of n is centred `wheelSectorCentre(n, k)` degrees clockwise from the top of the
// upright disc: (360 / n, whole-number division) × (k + 1), so that the wheel turned by the angle the spin
// stops at brings sector k under the pointer.
int wheelSectorCentre(int sectors, int index);
// The fill of sector k of n: bright colours in turn, never the same on both sides of a separator.
Color wheelSectorColour(int sectors, int index);

// The disc of n sectors (kWheelMinSectors..kWheelMaxSectors), kWheelUnits square; empty otherwise.
Image makeWheelDisc(int sectors);
// The pointer, 64 x 80 units, its tip at the bottom centre.
Image makeWheelPointer();

}  // namespace gr
