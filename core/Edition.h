// The one place that reads the edition switch. The build defines
// KVADRIX_LEGACY_EDITION=1 for kvadrix-legacy and 0 for kvadrix; every
// difference between the editions branches on these constants with
// `if constexpr`, so both editions compile in every build.
//
// Each edition's core lives in its own inline namespace, kvadrix::current or
// kvadrix::legacy, so that one program can link both (see Conversion.h).
// Sources compiled per edition open their namespace as
// `namespace kvadrix::KVADRIX_EDITION`.
#pragma once

#ifndef KVADRIX_LEGACY_EDITION
#error "KVADRIX_LEGACY_EDITION must be defined: 0 for kvadrix, 1 for kvadrix-legacy"
#endif

#if KVADRIX_LEGACY_EDITION
#define KVADRIX_EDITION legacy
namespace kvadrix {
inline namespace legacy {}
}  // namespace kvadrix
#else
#define KVADRIX_EDITION current
namespace kvadrix {
inline namespace current {}
}  // namespace kvadrix
#endif

namespace kvadrix::KVADRIX_EDITION {

inline constexpr bool kLegacyEdition = KVADRIX_LEGACY_EDITION != 0;

// The stored approximations of pi that the arc resolution uses in place of
// the exact values. Three half-pi is formed in double precision from the
// stored half-pi, as the machines' post-processors always did.
struct AngleConstants {
    double pi;
    double twoPi;
    double halfPi;
    double threeHalfPi;
};

inline constexpr AngleConstants kCurrentAngles{3.1415926, 6.2831852, 1.5707963, 3 * 1.5707963};
inline constexpr AngleConstants kLegacyAngles{3.14159265, 6.2831853, 1.570796325, 3 * 1.570796325};
inline constexpr AngleConstants kAngles = kLegacyEdition ? kLegacyAngles : kCurrentAngles;

}  // namespace kvadrix::KVADRIX_EDITION
