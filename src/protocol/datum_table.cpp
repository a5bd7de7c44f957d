/*
 * Holds the datum and ellipsoid tables and turns a datum index into the fields of a configure
 * request or the text rows of a query's reply. Lengths and flattenings are kept as scaled
 * integers, computed while compiling, so the wire fields come out of integer arithmetic with no
 * floating-point rounding. A datum row names its ellipsoid by index, and both DatumConfigOf and
 * DatumReplyRows go through DatumAt and then EllipsoidAt, treating a null from either as an
 * unknown datum. The tables are constant, so the lookups share no changing state, and a row's
 * position is the very index that travels in the message.
 */
#include "protocol/datum_table.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "protocol/byte_order.h"

namespace orbilux {

namespace {

// A decimal text as an integer in units of 10^-places, exactly; used at compile time only, so a
// text with more decimals than `places` stops the build.
constexpr int64_t ScaledDecimal(std::string_view text, int places) {
    // Collects the digits as if the point were not there; the scale is put right at the end. 64
    // bits are needed, as 298.257223563 at nine places is 298257223563, far beyond 32 bits.
    int64_t value = 0;
    // -1 means that no point has been met yet, which keeps digits of the whole part from being
    // counted as decimals.
    int decimals = -1;
    for (const char c : text) {
        if (c == '.') {
            decimals = 0;
            continue;
        }
        // `decimals` equals `places` once the allowed decimals are used up, so a further digit is
        // refused instead of being rounded away. A sign, a blank or an exponent is refused too.
        // Reaching the throw makes the expression no constant, which is what turns a bad table
        // text into a compile error.
        if (c < '0' || c > '9' || decimals == places) {
            throw std::invalid_argument("not a decimal of that precision");
        }
        value = value * 10 + (c - '0');
        if (decimals >= 0) {
            ++decimals;
        }
    }
    // Pads the decimals the text left out. "298.25" at nine places arrives as 29825 with two
    // decimals and gets seven zeros: 298250000000. The max turns the -1 of a text without a point
    // into 0, so such a text gets all `places` zeros and not one too many.
    for (int i = std::max(decimals, 0); i < places; ++i) {
        value *= 10;
    }
    return value;
}

// Takes the axis in metres and the inverse flattening as texts, because a floating literal such as
// 299.3249646 has no exact binary form. The axis is stored in millimetres and 1/f in units of
// 10^-9, so "6377563.396" becomes 6377563396.
constexpr Ellipsoid MakeEllipsoid(const char* name, std::string_view a, std::string_view invF) {
    return {name, ScaledDecimal(a, 3), ScaledDecimal(invF, 9)};
}

// Index 1-23 as the receiver numbers them; 0 and 11 name no ellipsoid in use.
constexpr Ellipsoid kEllipsoids[kEllipsoidCount + 1] = {
    {"", 0, 0},
    MakeEllipsoid("Airy 1830", "6377563.396", "299.3249646"),
    MakeEllipsoid("Modified Airy", "6377340.189", "299.3249646"),
    MakeEllipsoid("Australian National", "6378160.000", "298.25"),
    MakeEllipsoid("Bessel 1841 (Namibia)", "6377483.865", "299.1528128"),
    MakeEllipsoid("Bessel 1841", "6377397.155", "299.1528128"),
    MakeEllipsoid("Clarke 1866", "6378206.400", "294.9786982"),
    MakeEllipsoid("Clarke 1880", "6378249.145", "293.465"),
    MakeEllipsoid("Everest (India 1830)", "6377276.345", "300.8017"),
    MakeEllipsoid("Everest (Sabah Sarawak)", "6377298.556", "300.8017"),
    MakeEllipsoid("Everest (India 1956)", "6377301.243", "300.8017"),
    {"Everest (Malaysia 1969)", 0, 0},
    MakeEllipsoid("Everest (Malaysia and Singapore 1948)", "6377304.063", "300.8017"),
    MakeEllipsoid("Everest (Pakistan)", "6377309.613", "300.8017"),
    MakeEllipsoid("Modified Fischer 1960", "6378155.000", "298.3"),
    MakeEllipsoid("Helmert 1906", "6378200.000", "298.3"),
    MakeEllipsoid("Hough 1960", "6378270.000", "297.0"),
    MakeEllipsoid("Indonesian 1974", "6378160.000", "298.247"),
    MakeEllipsoid("International 1924", "6378388.000", "297.0"),
    MakeEllipsoid("Krassovsky 1940", "6378245.000", "298.3"),
    MakeEllipsoid("GRS 80", "6378137.000", "298.257222101"),
    MakeEllipsoid("South American 1969", "6378160.000", "298.25"),
    MakeEllipsoid("WGS 72", "6378135.000", "298.26"),
    MakeEllipsoid("WGS 84", "6378137.000", "298.257223563"),
};

// The message carries the axis as its excess over 6 370 000 m, in millimetres, and that excess has
// to fit an unsigned 32-bit field. The axes in use run from 6377276.345 m to 6378388.000 m, which
// leaves 7276345 to 8388000. An ellipsoid with a smaller axis than this offset could not be
// expressed.
constexpr int64_t kAxisOffsetMm = 6'370'000'000;
// The same idea for 1/f, which travels as its excess over 293. The smallest value in the list is
// 293.465 for Clarke 1880, so the difference stays positive for each ellipsoid in use; one below
// 293 would wrap in the unsigned field.
constexpr int64_t kInverseFlatteningOffsetE9 = 293'000'000'000;
// The message carries 1/f to seven decimals; the table holds nine.
constexpr int64_t kInverseFlatteningDropped = 100;

// The local geodetic datums, index 0-218. Shifts and ellipsoids: NIMA TR8350.2 (3rd edition,
// 1997), Appendix B, three-parameter transformations to WGS 84, a US Government public-domain
// table, as transcribed in several public geodesy data sets that agree on 212 of the 219 rows.
// Where later revisions changed a value (78 Hermannskogel, 108 Midway Astro 1961) or the table
// gives two cycles (88 Indian 1975 Thailand, 210 Tokyo South Korea), the 1997 value is used;
// 98 Korean Geodetic System has zero shifts on GRS 80. The names are the list texts letter for
// letter, blanks and misspellings included; 170 holds a tab.
// clang-format off
constexpr DatumRow kDatums[kDatumCount] = {
    // 0
    {"WGS-84, Global", 0, 0, 0, 23},
    {"Adindan, Burkina Faso", -118, -14, 218, 7},
    {"Adindan, Cameroon", -134, -2, 210, 7},
    {"Adindan, Ethiopia", -165, -11, 206, 7},
    {"Adindan, Mali", -123, -20, 220, 7},
    {"Adindan, MEAN FOR Ethiopia, Sudan", -166, -15, 204, 7},
    {"Adindan, Senegal", -128, -18, 224, 7},
    {"Adindan, Sudan", -161, -14, 205, 7},
    {"Afgooye, Somalia", -43, -163, 45, 19},
    {"Ain el Abd 1970, Bahrain", -150, -250, -1, 18},
    // 10
    {"Ain el Abd 1970, Saudi Arabia", -143, -236, 7, 18},
    {"American Samoa 1962, American Samoa Islands", -115, 118, 426, 6},
    {"Anna 1 Astro 1965, Cocos Islands", -491, -22, 435, 3},
    {"Antigua Island Astro 1943, Antigua (Leeward Islands)", -270, 13, 62, 7},
    {"Arc 1950, Botswana", -138, -105, -289, 7},
    {"Arc 1950,Burundi", -153, -5, -292, 7},
    {"Arc 1950, Lesotho", -125, -108, -295, 7},
    {"Arc 1950,Malawi", -161, -73, -317, 7},
    {"Arc 1950, MEAN FOR Botswana, Lesotho, Malawi, Swaziland, Zaire, Zambia, Zimbabwe", -143, -90, -294, 7},
    {"Arc 1950, Swaziland", -134, -105, -295, 7},
    // 20
    {"Arc 1950, Zaire", -169, -19, -278, 7},
    {"Arc 1950, Zambia", -147, -74, -283, 7},
    {"Arc 1950, Zimbabwe", -142, -96, -293, 7},
    {"Arc 1960, MEAN FOR Kenya, Tanzania", -160, -6, -302, 7},
    {"Arc 1960, Kenya", -157, -2, -299, 7},
    {"Arc 1960, Taanzania", -175, -23, -303, 7},
    {"Ascension Island 1958, Ascension Island", -205, 107, 53, 18},
    {"Astro Beacon E 1945,Iwo Jima", 145, 75, -272, 18},
    {"Astro DOS 71/4, St Helena Island", -320, 550, -494, 18},
    {"Astro Tern Island (FRIG) 1961,Tern Island", 114, -116, -333, 18},
    // 30
    {"Astronomical Station 1952,Marcus Island", 124, -234, -25, 18},
    {"Australian Geodetic 1966,Australia, Tasmania", -133, -48, 148, 3},
    {"Australian Geodetic 1984,Australia, Tasmania", -134, -48, 149, 3},
    {"Ayabelle Lighthouse,Djibouti", -79, -129, 145, 7},
    {"Bellevue (IGN),Efate & Erromango Islands", -127, -769, 472, 18},
    {"Bermuda 1957, Bermuda", -73, 213, 296, 6},
    {"Bissau, Guinea-Bissau", -173, 253, 27, 18},
    {"Bogota Observatory, Colombia", 307, 304, -318, 18},
    {"Bukit Rimpah, Indonesia (Bangka & Belitung Ids)", -384, 664, -48, 5},
    {"Camp Area Astro, Antarctica (McMurdo Camp Area)", -104, -129, 239, 18},
    // 40
    {"Campo Inchauspe,Argentina", -148, 136, 90, 18},
    {"Canton Astro 1966, Phoenix Islands", 298, -304, -375, 18},
    {"Cape,South Africa", -136, -108, -292, 7},
    {"Cape Canaveral,Bahamas, Florida", -2, 151, 181, 6},
    {"Carthage,Tunisia", -263, 6, 431, 7},
    {"Chatham Island Astro 1971, New Zealand (Chatham Island)", 175, -38, 113, 18},
    {"Chua Astro, Paraguay", -134, 229, -29, 18},
    {"Corrego Alegre, Brazil", -206, 172, -6, 18},
    {"Dabola, Guinea", -83, 37, 124, 7},
    {"Deception Island, Deception Island, Antarctia", 260, 12, -147, 7},
    // 50
    {"Djakarta (Batavia),Indonesia (Sumatra)", -377, 681, -50, 5},
    {"DOS 1968,New Georgia Islands (Gizo Island)", 230, -199, -752, 18},
    {"Easter Island 1967,Easter Island", 211, 147, 111, 18},
    {"Estonia, Coordinate System 1937, Estonia", 374, 150, 588, 5},
    {"European 1950, Cyprus", -104, -101, -140, 18},
    {"European 1950, Egypt", -130, -117, -151, 18},
    {"European 1950, England, Channel Islands, Scotland, Shetland Islands", -86, -96, -120, 18},
    {"European 1950, England, Ireland, Scotland, Shetland Islands", -86, -96, -120, 18},
    {"European 1950, Finland, Norway", -87, -95, -120, 18},
    {"European 1950, Greece", -84, -95, -130, 18},
    // 60
    {"European 1950, Iran", -117, -132, -164, 18},
    {"European 1950, Italy (Sardinia)", -97, -103, -120, 18},
    {"European 1950, Italy (Sicily)", -97, -88, -135, 18},
    {"European 1950, Malta", -107, -88, -149, 18},
    {"European 1950, MEAN FOR Austria, Belgium, Denmark, Finland, France, W Germany, Gibraltar, Greece, Italy, Luxembourg, Netherlands, Norway, Portugal, Spain, Sweden, Switzerland", -87, -98, -121, 18},
    {"European 1950, MEAN FOR Austria, Denmark, France, W Germany, Netherlands, Switzerland", -87, -96, -120, 18},
    {"European 1950, MEAN FOR Iraq, Israel, Jordan, Lebanon,Kuwait, Saudi Arabia, Syria", -103, -106, -141, 18},
    {"European 1950, Portugal, Spain", -84, -107, -120, 18},
    {"European 1950, Tunisia", -112, -77, -145, 18},
    {"European 1979, MEAN FOR Austria, Finland, Netherlands, Norway, Spain, Sweden, Switzerland", -86, -98, -119, 18},
    // 70
    {"Fort Thomas 1955, Nevis, St. Kitts (Leeward Islands)", -7, 215, 225, 7},
    {"Gan 1970, Republic of Maldives", -133, -321, 50, 18},
    {"Geodetic Datum 1949, New Zealand", 84, -22, 209, 18},
    {"Graciosa Base SW 1948, Azores (Faial, Graciosa, Pico, Sao Jorge, Terceira)", -104, 167, -38, 18},
    {"Guam 1963, Guam", -100, -248, 259, 6},
    {"Gunung Segara, Indonesia (Kalimantan)", -403, 684, 41, 5},
    {"GUX 1 Astro, Guadalcanal Island", 252, -209, -751, 18},
    {"Herat North, Afghanistan", -333, -222, 114, 18},
    {"Hermannskogel Datum, Croatia -Serbia, Bosnia-Herzegovina", 653, -212, 449, 4},
    {"Hjorsey 1955, Iceland", -73, 46, -86, 18},
    // 80
    {"Hong Kong 1963, Hong Kong", -156, -271, -189, 18},
    {"Hu-Tzu-Shan, Taiwan", -637, -549, -203, 18},
    {"Indian, Bangladesh", 282, 726, 254, 8},
    {"Indian, India, Nepal", 295, 736, 257, 10},
    {"Indian, Pakistan", 283, 682, 231, 13},
    {"Indian 1954, Thailand", 217, 823, 299, 8},
    {"Indian 1960,Vietnam (Con Son Island)", 182, 915, 344, 8},
    {"Indian 1960,Vietnam (Near 16oN))", 198, 881, 317, 8},
    {"Indian 1975,Thailand", 210, 814, 289, 8},
    {"Indonesian 1974, Indonesia", -24, -15, 5, 17},
    // 90
    {"Ireland 1965,Ireland", 506, -122, 611, 2},
    {"ISTS 061 Astro 1968,South Georgia Islands", -794, 119, -298, 18},
    {"ISTS 073 Astro 1969,Diego Garcia", 208, -435, -229, 18},
    {"Johnston Island 1961,Johnston Island", 189, -79, -202, 18},
    {"Kandawala, Sri Lanka", -97, 787, 86, 8},
    {"Kerguelen Island 1949, Kerguelen Island", 145, -187, 103, 18},
    {"Kertau 1948, West Malaysia & Singapore", -11, 851, 5, 12},
    {"Kusaie Astro 1951, Caroline Islands", 647, 1777, -1124, 18},
    {"Korean Geodetic System, South Korea", 0, 0, 0, 20},
    {"L. C. 5 Astro 1961, Cayman Brac Island", 42, 124, 147, 6},
    // 100
    {"Leigon, Ghana", -130, 29, 364, 7},
    {"Liberia 1964, Liberia", -90, 40, 88, 7},
    {"Luzon, Philippines (Excluding Mindanao)", -133, -77, -51, 6},
    {"Luzon, Philippines (Mindanao)", -133, -79, -72, 6},
    {"M'Poraloko, Gabon", -74, -130, 42, 7},
    {"Mahe 1971, Mahe Island", 41, -220, -134, 7},
    {"Massawa, Ethiopia (Eritrea)", 639, 405, 60, 5},
    {"Merchich, Morocco", 31, 146, 47, 7},
    {"Midway Astro 1961, Midway Islands", 912, -58, 1227, 18},
    {"Minna, Cameroon", -81, -84, 115, 7},
    // 110
    {"Minna, Nigeria", -92, -93, 122, 7},
    {"Montserrat Island Astro 1958, Montserrat (Leeward Islands)", 174, 359, 365, 7},
    {"Nahrwan, Oman (Masirah Island)", -247, -148, 369, 7},
    {"Nahrwan, Saudi Arabia", -243, -192, 477, 7},
    {"Nahrwan, United Arab Emirates", -249, -156, 381, 7},
    {"Naparima BWI, Trinidad & Tobago", -10, 375, 165, 18},
    {"North American 1927, Alaska (Excluding Aleutian Ids)", -5, 135, 172, 6},
    {"North American 1927, Alaska (Aleutian Ids East of 180oW)", -2, 152, 149, 6},
    {"North American 1927, Alaska (Aleutian Ids West of 180oW)", 2, 204, 105, 6},
    {"North American 1927, Bahamas (Except San Salvador Id)", -4, 154, 178, 6},
    // 120
    {"North American 1927, Bahamas (San Salvador Island)", 1, 140, 165, 6},
    {"North American 1927, Canada (Alberta, British Columbia)", -7, 162, 188, 6},
    {"North American 1927, Canada (Manitoba, Ontario)", -9, 157, 184, 6},
    {"North American 1927, Canada (New Brunswick, Newfoundland, Nova Scotia, Quebec)", -22, 160, 190, 6},
    {"North American 1927, Canada (Northwest Territories, Saskatchewan)", 4, 159, 188, 6},
    {"North American 1927, Canada (Yukon)", -7, 139, 181, 6},
    {"North American 1927, Canal Zone", 0, 125, 201, 6},
    {"North American 1927, Cuba", -9, 152, 178, 6},
    {"North American 1927, Greenland (Hayes Peninsula)", 11, 114, 195, 6},
    {"North American 1927, MEAN FOR Antigua, Barbados, Barbuda, Caicos Islands, Cuba, Dominican Republic, Grand Cayman, Jamaica, Turks Islands", -3, 142, 183, 6},
    // 130
    {"North American 1927, MEAN FOR Belize, Costa Rica, El Salvador, Guatemala, Honduras, Nicaragua", 0, 125, 194, 6},
    {"North American 1927, MEAN FOR Canada", -10, 158, 187, 6},
    {"North American 1927, MEAN FOR CONUS", -8, 160, 176, 6},
    {"North American 1927, MEAN FOR CONUS (East of Mississippi, River Including Louisiana, Missouri, Minnesota)", -9, 161, 179, 6},
    {"North American 1927, MEAN FOR CONUS (West of Mississippi, River Excluding Louisiana, Minnesota, Missouri)", -8, 159, 175, 6},
    {"North American 1927, Mexico", -12, 130, 190, 6},
    {"North American 1983, Alaska (Excluding Aleutian Ids)", 0, 0, 0, 20},
    {"North American 1983, Aleutian Ids", -2, 0, 4, 20},
    {"North American 1983, Canada", 0, 0, 0, 20},
    {"North American 1983, CONUS", 0, 0, 0, 20},
    // 140
    {"North American 1983, Hawaii", 1, 1, -1, 20},
    {"North American 1983, Mexico, Central America", 0, 0, 0, 20},
    {"North Sahara 1959, Algeria", -186, -93, 310, 7},
    {"Observatorio Meteorologico 1939, Azores (Corvo & Flores Islands)", -425, -169, 81, 18},
    {"Old Egyptian 1907, Egypt", -130, 110, -13, 15},
    {"Old Hawaiian, Hawaii", 89, -279, -183, 6},
    {"Old Hawaiian, Kauai", 45, -290, -172, 6},
    {"Old Hawaiian, Maui", 65, -290, -190, 6},
    {"Old Hawaiian, MEAN FOR Hawaii, Kauai, Maui, Oahu", 61, -285, -181, 6},
    {"Old Hawaiian, Oahu", 58, -283, -182, 6},
    // 150
    {"Oman, Oman", -346, -1, 224, 7},
    {"Ordnance Survey Great Britain 1936, England", 371, -112, 434, 1},
    {"Ordnance Survey Great Britain 1936, England, Isle of Man, Wales", 371, -111, 434, 1},
    {"Ordnance Survey Great Britain 1936, MEAN FOR England, Isle of Man, Scotland, Shetland Islands, Wales", 375, -111, 431, 1},
    {"Ordnance Survey Great Britain 1936, Scotland, Shetland Islands", 384, -111, 425, 1},
    {"Ordnance Survey Great Britain 1936, Wales", 370, -108, 434, 1},
    {"Pico de las Nieves, Canary Islands", -307, -92, 127, 18},
    {"Pitcairn Astro 1967, Pitcairn Island", 185, 165, 42, 18},
    {"Point, MEAN FOR Burkina Faso & Niger", -106, -129, 165, 7},
    {"Pointe Noire 1948, Congo", -148, 51, -291, 7},
    // 160
    {"Porto Santo 1936, Porto Santo, Madeira Islands", -499, -249, 314, 18},
    {"Provisional South American 1956, Bolivia", -270, 188, -388, 18},
    {"Provisional South American 1956, Chile (Northern, Near 19 oS)", -270, 183, -390, 18},
    {"Provisional South American 1956, Chile (Southern, Near 43 oS)", -305, 243, -442, 18},
    {"Provisional South American 1956, Colombia", -282, 169, -371, 18},
    {"Provisional South American 1956, Ecuador", -278, 171, -367, 18},
    {"Provisional South American 1956, Guyana", -298, 159, -369, 18},
    {"Provisional South American 1956, MEAN FOR Bolivia, Chile, Colombia, Ecuador, Guyana, Peru, Venezuela", -288, 175, -376, 18},
    {"Provisional South American 1956, Peru", -279, 175, -379, 18},
    {"Provisional South American 1956, Venezuela", -295, 173, -371, 18},
    // 170
    {"Provisional South Chilean 1963,\t Chile (Near 53 oS) (Hito XVIII)", 16, 196, 93, 18},
    {"Puerto Rico, Puerto Rico, Virgin Islands", 11, 72, -101, 6},
    {"Pulkovo 1942, Russia", 28, -130, -95, 19},
    {"Qatar National, Qatar", -128, -283, 22, 18},
    {"Qornoq, Greenland (South)", 164, 138, -189, 18},
    {"Reunion, Mascarene Islands", 94, -948, -1262, 18},
    {"Rome 1940, Italy (Sardinia)", -225, -65, 9, 18},
    {"S-42 (Pulkovo 1942), Hungary", 28, -121, -77, 19},
    {"S-42 (Pulkovo 1942), Poland", 23, -124, -82, 19},
    {"S-42 (Pulkovo 1942), Czechoslavakia", 26, -121, -78, 19},
    // 180
    {"S-42 (Pulkovo 1942), Latvia", 24, -124, -82, 19},
    {"S-42 (Pulkovo 1942), Kazakhstan", 15, -130, -84, 19},
    {"S-42 (Pulkovo 1942), Albania", 24, -130, -92, 19},
    {"S-42 (Pulkovo 1942), Romania", 28, -121, -77, 19},
    {"S-JTSK, Czechoslavakia (Prior 1 JAN 1993)", 589, 76, 480, 5},
    {"Santo (DOS) 1965, Espirito Santo Island", 170, 42, 84, 18},
    {"Sao Braz, Azores (Sao Miguel, Santa Maria Ids)", -203, 141, 53, 18},
    {"Sapper Hill 1943, East Falkland Island", -355, 21, 72, 18},
    {"Schwarzeck, Namibia", 616, 97, -251, 4},
    {"Selvagem Grande 1938, Salvage Islands", -289, -124, 60, 18},
    // 190
    {"Sierra Leone 1960, Sierra Leone", -88, 4, 101, 7},
    {"South American 1969, Argentina", -62, -1, -37, 21},
    {"South American 1969, Bolivia", -61, 2, -48, 21},
    {"South American 1969, Brazil", -60, -2, -41, 21},
    {"South American 1969, Chile", -75, -1, -44, 21},
    {"South American 1969, Colombia", -44, 6, -36, 21},
    {"South American 1969, Ecuador", -48, 3, -44, 21},
    {"South American 1969, Ecuador (Baltra, Galapagos)", -47, 26, -42, 21},
    {"South American 1969, Guyana", -53, 3, -47, 21},
    {"South American 1969, MEAN FOR Argentina, Bolivia, Brazil, Chile, Colombia, Ecuador, Guyana, Paraguay, Peru, Trinidad & Tobago, Venezuela", -57, 1, -41, 21},
    // 200
    {"South American 1969, Paraguay", -61, 2, -33, 21},
    {"South American 1969, Peru", -58, 0, -44, 21},
    {"South American 1969, Trinidad & Tobago", -45, 12, -33, 21},
    {"South American 1969, Venezuela", -45, 8, -33, 21},
    {"South Asia, Singapore", 7, -10, -26, 14},
    {"Tananarive Observatory 1925, Madagascar", -189, -242, -91, 18},
    {"Timbalai 1948, Brunei, E. Malaysia (Sabah Sarawak)", -679, 669, -48, 9},
    {"Tokyo, Japan", -148, 507, 685, 5},
    {"Tokyo, MEAN FOR Japan, South Korea, Okinawa", -148, 507, 685, 5},
    {"Tokyo, Okinawa", -158, 507, 676, 5},
    // 210
    {"Tokyo, South Korea", -147, 506, 687, 5},
    {"Tristan Astro 1968, Tristan da Cunha", -632, 438, -609, 18},
    {"Viti Levu 1916, Fiji (Viti Levu Island)", 51, 391, -36, 7},
    {"Voirol 1960, Algeria", -123, -206, 219, 7},
    {"Wake Island Astro 1952, Wake Atoll", 276, -57, 149, 18},
    {"Wake-Eniwetok 1960, Marshall Islands", 102, 52, -38, 16},
    {"WGS 1972, Global Definition", 0, 0, 0, 22},
    {"Yacare, Uruguay", -155, 171, 37, 18},
    {"Zanderij, Suriname", -265, 120, -358, 18},
};
// clang-format on

constexpr bool EveryDatumHasItsEllipsoid() {
    // Evaluated by the compiler over the whole table, so a mistyped ellipsoid number in a row
    // never reaches a running program.
    return std::all_of(std::begin(kDatums), std::end(kDatums), [](const DatumRow& row) {
        // The range is tested before the number is used as an index. The axis test then turns away
        // 11, which lies within the range but has a zero axis and would give meaningless wire
        // fields.
        return row.ellipsoid >= 1 && row.ellipsoid <= kEllipsoidCount &&
               kEllipsoids[row.ellipsoid].semiMajorAxisMm != 0;
    });
}
// The lookups below lean on this: for an index inside the datum table EllipsoidAt cannot return
// null, so an unknown datum can only come from an index out of range. When adding a row, give it
// one of the ellipsoids with a non-zero axis.
static_assert(EveryDatumHasItsEllipsoid(), "each datum names an ellipsoid of the list");

}  // namespace

// The view points into static storage and stays valid for the whole run. An element's position in
// it is its datum index, so a caller that sorts or filters the rows for display has to keep the
// original position.
std::span<const DatumRow> Datums() {
    return kDatums;
}

// Takes a signed int so that a negative index can be told apart and refused; null is the answer
// for anything outside 0 to 218. The pointer refers to the static table: it need not be freed and
// does not go stale.
const DatumRow* DatumAt(int index) {
    return index >= 0 && index < kDatumCount ? &kDatums[index] : nullptr;
}

// Matches the whole name letter for letter, with case, blanks and misspellings as in the table.
// "Arc 1950,Burundi" is found, while "Arc 1950, Burundi" with a blank after the comma is not.
// Correcting a name in the table therefore changes which texts are accepted here.
std::optional<int> DatumIndexOf(std::string_view name) {
    // A linear walk from the first row, which would return the lower index if two rows had the
    // same name.
    const auto row = std::find_if(std::begin(kDatums), std::end(kDatums),
                                  [name](const DatumRow& r) { return name == r.name; });
    if (row == std::end(kDatums)) {
        return std::nullopt;
    }
    // The distance from the start of the array is the datum index, as rows store no index of their
    // own.
    return static_cast<int>(row - std::begin(kDatums));
}

// Indices count from 1, unlike those of the datums: the table has an unused element 0 so that the
// receiver's number can be used without subtracting.
const Ellipsoid* EllipsoidAt(int index) {
    // The order matters: the range tests stop the evaluation before an index outside the array is
    // read. A zero axis marks an entry that has a name but no figures, and it is reported like an
    // index that does not exist.
    if (index < 1 || index > kEllipsoidCount || kEllipsoids[index].semiMajorAxisMm == 0) {
        return nullptr;
    }
    return &kEllipsoids[index];
}

// Millimetres above the offset, for example 6378137000 - 6370000000 = 8137000 for WGS 84. Meant
// for entries that EllipsoidAt returns; a zero axis would give a negative difference and wrap in
// the cast.
uint32_t SemiMajorAxisField(const Ellipsoid& ellipsoid) {
    return static_cast<uint32_t>(ellipsoid.semiMajorAxisMm - kAxisOffsetMm);
}

uint32_t InverseFlatteningField(const Ellipsoid& ellipsoid) {
    // Subtraction and division are done in 64 bits and only the quotient is narrowed. WGS 84 shows
    // why: 298257223563 - 293000000000 = 5257223563 is already too large for 32 bits, while
    // divided by 100 it is 52572235. The division truncates, so the last two digits, 63, are
    // dropped and not rounded. Only GRS 80 and WGS 84 have digits there to lose; the others end at
    // or before the seventh decimal.
    return static_cast<uint32_t>((ellipsoid.inverseFlatteningE9 - kInverseFlatteningOffsetE9) /
                                 kInverseFlatteningDropped);
}

// Joins a datum row with its ellipsoid into one record ready for ConfigureDatumPayload. Index 207,
// Tokyo in Japan, gives the shifts -148, 507 and 685, ellipsoid 5, the axis field 7397155 and the
// flattening field 61528128. An index outside the table gives nullopt, so no request with made-up
// fields can be built from it.
std::optional<DatumConfig> DatumConfigOf(int index, uint8_t attribute) {
    const DatumRow* row = DatumAt(index);
    // The row has to be checked before its ellipsoid number is read. Passing null on lets the
    // single test below cover both a missing row and a missing ellipsoid.
    const Ellipsoid* ellipsoid = row ? EllipsoidAt(row->ellipsoid) : nullptr;
    if (ellipsoid == nullptr) {
        return std::nullopt;
    }
    DatumConfig config;
    // Narrowing is harmless at this point, since DatumAt has already limited the index to 0-218.
    config.datumIndex = static_cast<uint16_t>(index);
    config.ellipsoidIndex = row->ellipsoid;
    config.deltaX = row->deltaX;
    config.deltaY = row->deltaY;
    config.deltaZ = row->deltaZ;
    // Both fields are derived from the ellipsoid table on each call and not stored with the datum,
    // so a corrected ellipsoid reaches every datum that names it.
    config.semiMajorAxis = SemiMajorAxisField(*ellipsoid);
    config.inverseFlattening = InverseFlatteningField(*ellipsoid);
    // Passed through unchecked; the tables have no say in it, so the caller decides.
    config.attribute = attribute;
    return config;
}

int DatumIndexOfReply(const ReceivedPayload& payload) {
    // Skips the message id in byte 0 and reads bytes 1 and 2, high byte first: 00 CF is 207. The
    // payload must hold at least three bytes, as the length is not tested here. The result may lie
    // outside the table, since 16 bits reach 65535; DatumReplyRows copes with that.
    return GetBigEndian16(payload.data() + 1);
}

// Only the index comes from the receiver; the name, shifts and ellipsoid figures are looked up in
// the host's own tables. They therefore show what the host knows under that index, not values read
// back from the device. A known index yields five rows, an unknown one two.
std::vector<std::string> DatumReplyRows(int index) {
    // Used for the number rows only, which are far shorter than this; snprintf would cut a longer
    // text at the end of the buffer and not write past it.
    char text[512];
    std::vector<std::string> rows;
    // Comes before the lookup so that the number the receiver sent is shown even when the table
    // has no such datum.
    std::snprintf(text, sizeof text, "Datum index: %d", index);
    rows.emplace_back(text);
    const DatumRow* row = DatumAt(index);
    const Ellipsoid* ellipsoid = row ? EllipsoidAt(row->ellipsoid) : nullptr;
    if (ellipsoid == nullptr) {
        rows.emplace_back("Datum name: not in the table");
        return rows;
    }
    // Joined as a std::string and not printed into `text`, so a name of any length is kept whole.
    // Some names list more than a dozen countries.
    rows.push_back(std::string("Datum name: ") + row->name);
    // The shifts are whole metres, as in the table, and keep their sign: index 207 prints "DeltaX:
    // -148, DeltaY: 507,DeltaZ: 685".
    std::snprintf(text, sizeof text, "DeltaX: %d, DeltaY: %d,DeltaZ: %d", row->deltaX, row->deltaY,
                  row->deltaZ);
    rows.emplace_back(text);
    // Back from millimetres to metres. The stored integer is small enough for a double to hold
    // exactly, and three decimals bring back the figure as the table gives it: 6377397155 prints
    // as 6377397.155.
    std::snprintf(text, sizeof text, "Semi_Major_Axis: %.3f",
                  static_cast<double>(ellipsoid->semiMajorAxisMm) / 1e3);
    rows.emplace_back(text);
    // Prints nine decimals, two more than a configure request can carry. For WGS 84 the row reads
    // 298.257223563, although the request's field stands for 298.2572235.
    std::snprintf(text, sizeof text, "Inversd_Flattening: %.9f",
                  static_cast<double>(ellipsoid->inverseFlatteningE9) / 1e9);
    rows.emplace_back(text);
    return rows;
}

}  // namespace orbilux
