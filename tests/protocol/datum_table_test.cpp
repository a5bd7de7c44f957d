/*
 * Checks the built-in table of datums and ellipsoids, and what is derived from it: the lookup by
 * name, the fields of the datum message and the rows shown for a datum reply. Datum indexes run
 * from 0 to 218, ellipsoid indexes from 1 to 23 with a gap at 11. An index outside gives a null
 * pointer or an empty optional, except in the reply rows, which must have something to show for
 * any index a receiver sends.
 */
#include "protocol/datum_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace orbilux {
namespace {

using ::testing::ElementsAre;

// Samples both ends of the table, so a lost or doubled row in between would shift the later ones.
// Names are compared exactly as the table spells them.
TEST(DatumTableTest, HoldsTheTellingRows) {
    struct Case {
        int index;
        const char* name;
        int dx, dy, dz;
        int ellipsoid;
    };
    const Case cases[] = {
        {0, "WGS-84, Global", 0, 0, 0, 23},
        {1, "Adindan, Burkina Faso", -118, -14, 218, 7},
        {9, "Ain el Abd 1970, Bahrain", -150, -250, -1, 18},
        {25, "Arc 1960, Taanzania", -175, -23, -303, 7},
        {98, "Korean Geodetic System, South Korea", 0, 0, 0, 20},
        {206, "Timbalai 1948, Brunei, E. Malaysia (Sabah Sarawak)", -679, 669, -48, 9},
        {207, "Tokyo, Japan", -148, 507, 685, 5},
        {216, "WGS 1972, Global Definition", 0, 0, 0, 22},
        {218, "Zanderij, Suriname", -265, 120, -358, 18},
    };
    // Stops here on a wrong size, as every index below would then be in doubt.
    ASSERT_EQ(Datums().size(), 219u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const DatumRow* row = DatumAt(c.index);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->deltaX, c.dx);
        EXPECT_EQ(row->deltaY, c.dy);
        EXPECT_EQ(row->deltaZ, c.dz);
        EXPECT_EQ(row->ellipsoid, c.ellipsoid);
    }
    // The first index past the end and a negative one both give null.
    EXPECT_EQ(DatumAt(219), nullptr);
    EXPECT_EQ(DatumAt(-1), nullptr);
}

TEST(DatumTableTest, Row170HoldsARealTabAndNoNameAnEscape) {
    // The space after \x09 ends the escape. A hex escape takes every hex digit that follows, so
    // the C of Chile directly behind it would be read as part of the number.
    EXPECT_EQ(std::string(DatumAt(170)->name),
              "Provisional South Chilean 1963,\x09 Chile (Near 53 oS) (Hito XVIII)");
    int tabs = 0;
    for (const auto& row : Datums()) {
        const std::string name = row.name;
        // An escape that was copied as text would leave a backslash in the name.
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
        // The comparison adds 0 or 1, so this counts names that hold a tab, not tabs.
        tabs += name.find('\t') != std::string::npos;
    }
    EXPECT_EQ(tabs, 1);
}

// The lookup does not fold case or trim: a small t or a blank at the end finds nothing, and "Arc
// 1950,Burundi" has no space after its comma.
TEST(DatumTableTest, NamesFindTheirRowExactly) {
    EXPECT_EQ(DatumIndexOf("Tokyo, Japan"), 207);
    EXPECT_EQ(DatumIndexOf("Arc 1950,Burundi"), 15);
    // The name with the tab must also lead back to its own row.
    EXPECT_EQ(DatumIndexOf(DatumAt(170)->name), 170);
    EXPECT_EQ(DatumIndexOf("tokyo, japan"), std::nullopt);
    EXPECT_EQ(DatumIndexOf("Tokyo, Japan "), std::nullopt);
    EXPECT_EQ(DatumIndexOf(""), std::nullopt);
}

// Every ellipsoid in use: the two message fields, and a and 1/f as the reply rows show them. The
// fields are exact: truncating (1/f - 293) x 10^7 in floating point loses one for 12 of these.
TEST(DatumTableTest, EllipsoidFieldsAreExact) {
    // The axis field is (a - 6370000) x 1000: 6377397.155 gives 7397155. The flattening field cuts
    // off what is beyond seven decimals: 298.257223563 - 293 = 5.257223563 gives 52572235, not the
    // rounded 52572236.
    struct Case {
        int index;
        uint32_t axisField;
        uint32_t flatteningField;
        const char* axisRow;
        const char* flatteningRow;
    };
    // Ellipsoids 4 and 5 share a flattening and differ only in the axis, so mixing them up shows
    // in just one field.
    const Case cases[] = {
        {1, 7563396, 63249646, "6377563.396", "299.324964600"},
        {2, 7340189, 63249646, "6377340.189", "299.324964600"},
        {3, 8160000, 52500000, "6378160.000", "298.250000000"},
        {4, 7483865, 61528128, "6377483.865", "299.152812800"},
        {5, 7397155, 61528128, "6377397.155", "299.152812800"},
        {6, 8206400, 19786982, "6378206.400", "294.978698200"},
        {7, 8249145, 4650000, "6378249.145", "293.465000000"},
        {8, 7276345, 78017000, "6377276.345", "300.801700000"},
        {9, 7298556, 78017000, "6377298.556", "300.801700000"},
        {10, 7301243, 78017000, "6377301.243", "300.801700000"},
        {12, 7304063, 78017000, "6377304.063", "300.801700000"},
        {13, 7309613, 78017000, "6377309.613", "300.801700000"},
        {14, 8155000, 53000000, "6378155.000", "298.300000000"},
        {15, 8200000, 53000000, "6378200.000", "298.300000000"},
        {16, 8270000, 40000000, "6378270.000", "297.000000000"},
        {17, 8160000, 52470000, "6378160.000", "298.247000000"},
        {18, 8388000, 40000000, "6378388.000", "297.000000000"},
        {19, 8245000, 53000000, "6378245.000", "298.300000000"},
        {20, 8137000, 52572221, "6378137.000", "298.257222101"},
        {21, 8160000, 52500000, "6378160.000", "298.250000000"},
        {22, 8135000, 52600000, "6378135.000", "298.260000000"},
        {23, 8137000, 52572235, "6378137.000", "298.257223563"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const Ellipsoid* ellipsoid = EllipsoidAt(c.index);
        ASSERT_NE(ellipsoid, nullptr);
        EXPECT_EQ(SemiMajorAxisField(*ellipsoid), c.axisField);
        EXPECT_EQ(InverseFlatteningField(*ellipsoid), c.flatteningField);
        // A datum on this ellipsoid carries the same fields and shows the same values.
        int datum = 0;
        // Finds the first datum on this ellipsoid. The assertion has to come before the next turn
        // of the loop, because DatumAt gives null past the table and the condition dereferences
        // it.
        while (DatumAt(datum)->ellipsoid != c.index) {
            ++datum;
            ASSERT_LT(datum, kDatumCount);
        }
        const auto config = DatumConfigOf(datum, 0);
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->semiMajorAxis, c.axisField);
        EXPECT_EQ(config->inverseFlattening, c.flatteningField);
        const auto rows = DatumReplyRows(datum);
        // Rows 3 and 4 are indexed below, and an index not in the table would give only two rows.
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[3], std::string("Semi_Major_Axis: ") + c.axisRow);
        EXPECT_EQ(rows[4], std::string("Inversd_Flattening: ") + c.flatteningRow);
    }
    // The gap at 11, then one below and one above the range.
    EXPECT_EQ(EllipsoidAt(11), nullptr);
    EXPECT_EQ(EllipsoidAt(0), nullptr);
    EXPECT_EQ(EllipsoidAt(24), nullptr);
}

TEST(DatumTableTest, ConfigurationTakesTheRowAndTheAttribute) {
    // Every field is filled in by hand and compared with one ==, so a field that DatumConfigOf
    // leaves out or swaps fails the test.
    DatumConfig tokyo;
    tokyo.datumIndex = 207;
    tokyo.ellipsoidIndex = 5;
    tokyo.deltaX = -148;
    tokyo.deltaY = 507;
    tokyo.deltaZ = 685;
    tokyo.semiMajorAxis = 7397155;
    tokyo.inverseFlattening = 61528128;
    tokyo.attribute = 1;
    EXPECT_EQ(DatumConfigOf(207, 1), tokyo);
    // Out of range there is no configuration at all, not one filled with zeros that could be sent.
    EXPECT_EQ(DatumConfigOf(219, 0), std::nullopt);
    EXPECT_EQ(DatumConfigOf(-1, 0), std::nullopt);
}

TEST(DatumTableTest, ReplyRowsShowOurTableOrSayTheIndexIsNotInIt) {
    EXPECT_THAT(DatumReplyRows(0),
                ElementsAre("Datum index: 0", "Datum name: WGS-84, Global",
                            "DeltaX: 0, DeltaY: 0,DeltaZ: 0", "Semi_Major_Axis: 6378137.000",
                            "Inversd_Flattening: 298.257223563"));
    EXPECT_THAT(DatumReplyRows(1),
                ElementsAre("Datum index: 1", "Datum name: Adindan, Burkina Faso",
                            "DeltaX: -118, DeltaY: -14,DeltaZ: 218", "Semi_Major_Axis: 6378249.145",
                            "Inversd_Flattening: 293.465000000"));
    // The tab goes through to the row unchanged.
    EXPECT_EQ(DatumReplyRows(170)[1],
              "Datum name: Provisional South Chilean 1963,\t Chile (Near 53 oS) (Hito XVIII)");
    EXPECT_THAT(DatumReplyRows(219),
                ElementsAre("Datum index: 219", "Datum name: not in the table"));
    // The largest index two bytes can carry. It gets two rows, while an index in the table gets
    // five.
    EXPECT_THAT(DatumReplyRows(65535),
                ElementsAre("Datum index: 65535", "Datum name: not in the table"));
}

}  // namespace
}  // namespace orbilux
