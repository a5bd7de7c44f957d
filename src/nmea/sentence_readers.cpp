/*
 * Copies the fields of one sentence into its record, with one function for each sentence type. The
 * functions do not check whether the sentence is complete; the parser compares the separators with
 * its table before it calls them. Fields that are empty or absent mostly read as 0 through
 * NmeaFields, while the optional parts of GSV and RMC are tested here and leave the record
 * untouched when absent. Decimals pass through ToFloat where the record holds a float, while
 * latitude and longitude stay doubles.
 */
#include "nmea/sentence_readers.h"

namespace orbilux {

namespace {

// The weight of the first character: ddmm.mmmm and dddmm.mmmm.
constexpr int kLatitudeExponent = 3;
// One more than for latitude, because longitude has three degree digits: in "01131.000" the first
// 0 weighs 10^4 and the result is 1131.
constexpr int kLongitudeExponent = 4;

// A template because the records share no base type; it works for any record with hour, minute and
// second members.
template <typename Record>
void ReadTime(const NmeaFields& fields, int field, Record& record) {
    const FieldTime time = fields.Time(field);
    record.hour = time.hour;
    record.minute = time.minute;
    record.second = time.second;
}

}  // namespace

// $GPGGA,123519.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*69
void ReadGga(const NmeaFields& fields, GgaRecord& record) {
    ReadTime(fields, 1, record);
    record.latitude = fields.FixedPoint(2, kLatitudeExponent);
    record.northSouth = fields.Character(3);
    record.longitude = fields.FixedPoint(4, kLongitudeExponent);
    record.eastWest = fields.Character(5);
    // Going through uint8_t keeps a character above 127 from being sign-extended where char is
    // signed. The code of the character is stored, so '1' becomes 49.
    record.fixQuality = static_cast<uint8_t>(fields.Character(6));
    record.satellitesUsed = fields.Digits(7, 2);
    record.hdop = ToFloat(fields.Decimal(8));
    // Altitude and geoid separation can lie below zero, and Decimal would lose the sign by
    // counting '-' as a 0 digit.
    record.altitude = ToFloat(fields.SignedDecimal(9));
    // Fields 10 and 12 hold the units of the values before them and are not stored.
    record.geoidSeparation = ToFloat(fields.SignedDecimal(11));
    record.differentialAge = ToFloat(fields.Decimal(13));
    record.differentialStation = fields.DigitsSkippingPoint(14, 4);
}

// $GPVTG,303.60,T,,M,0.14,N,0.26,K,A*3A
void ReadVtg(const NmeaFields& fields, VtgRecord& record) {
    // The values sit in the odd fields, each followed by its unit or reference letter, up to the
    // mode in field 9.
    record.courseTrue = ToFloat(fields.Decimal(1));
    record.courseMagnetic = ToFloat(fields.Decimal(3));
    record.speedKnots = ToFloat(fields.Decimal(5));
    record.speedKmh = ToFloat(fields.Decimal(7));
    record.modeIndicator = fields.Character(9);
}

// $GPGLL,5050.4122,N,00420.8266,E,105153.71,A,A*65
void ReadGll(const NmeaFields& fields, GllRecord& record) {
    record.latitude = fields.FixedPoint(1, kLatitudeExponent);
    record.northSouth = fields.Character(2);
    record.longitude = fields.FixedPoint(3, kLongitudeExponent);
    record.eastWest = fields.Character(4);
    ReadTime(fields, 5, record);
}

// $GPGSA,A,3,15,17,24,28,,,,,,,,,4.00,2.25,3.25*09
void ReadGsa(const NmeaFields& fields, GsaRecord& record) {
    // The receiver sends one character for each of the first two fields, so they sit at fixed
    // places in the line.
    record.selectionMode = static_cast<char>(fields.At(7));
    record.fixType = static_cast<uint16_t>(HexDigitValue(fields.At(9)));
    for (int slot = 0; slot < 12; ++slot) {
        // The twelve slots are fields 3 to 14, which puts the three dilution values at 15 to 17.
        // An empty slot gives 0, so a satellite that drops out does not linger from the previous
        // GSA.
        record.satellites[slot] = fields.Digits(3 + slot, 2);
    }
    record.pdop = ToFloat(fields.Decimal(15));
    record.hdop = ToFloat(fields.Decimal(16));
    record.vdop = ToFloat(fields.Decimal(17));
}

// $GPGSV,2,1,06,13,00,000,39,15,76,248,44,17,25,106,36,19,00,000,34*73
void ReadGsv(const NmeaFields& fields, GsvRecord& record) {
    record.messageCount = fields.Digits(1, 1);
    record.messageNumber = fields.Digits(2, 1);
    record.satellitesInView = fields.Digits(3, 2);
    // Only the blocks whose four fields the sentence carries; the others keep their values.
    for (int block = 0; block < 4; ++block) {
        const int first = 4 + 4 * block;
        // Field first + 3 exists only if the separator with that number does. A line with one
        // satellite has 8 separators: block 0 passes, as 8 > 7, and block 1 stops, as 8 <= 11. A
        // single extra field at the end is not taken for a block either.
        if (fields.SeparatorCount() <= first + 3) {
            break;
        }
        SatelliteEntry& entry = record.blocks[block];
        entry.satellite = fields.Digits(first, 2);
        entry.elevation = fields.Digits(first + 1, 2);
        entry.azimuth = fields.Digits(first + 2, 3);
        // An empty ratio gives 0, so a satellite in view but not tracked still fills its block.
        entry.snr = fields.Digits(first + 3, 2);
    }
}

// $GPRMC,123519.00,A,4807.038,N,01131.000,E,0.5,54.7,150309,,,A*6C
void ReadRmc(const NmeaFields& fields, RmcRecord& record) {
    ReadTime(fields, 1, record);
    record.status = fields.Character(2);
    record.latitude = fields.FixedPoint(3, kLatitudeExponent);
    record.northSouth = fields.Character(4);
    record.longitude = fields.FixedPoint(5, kLongitudeExponent);
    record.eastWest = fields.Character(6);
    record.speedKnots = ToFloat(fields.Decimal(7));
    record.course = ToFloat(fields.Decimal(8));
    // Without this case an empty date would come out as the year 2000, because the century is
    // added to whatever was read.
    if (fields.IsEmpty(9)) {
        record.day = record.month = record.year = 0;
    } else {
        // ddmmyy
        record.day = fields.Digits(9, 2, 0);
        record.month = fields.Digits(9, 2, 2);
        // "150309" gives day 15, month 3 and 2000 + 9 = 2009.
        record.year = static_cast<uint16_t>(2000 + fields.Digits(9, 2, 4));
    }
    record.magneticVariation = ToFloat(fields.Decimal(10));
    record.variationEastWest = fields.Character(11);
    // NMEA 2.3 added the mode field; older receivers end after the variation.
    if (fields.SeparatorCount() > 12) {
        record.modeIndicator = fields.Character(12);
    }
}

// $GPZDA,005948.00,08,07,2010,+00,00*41
void ReadZda(const NmeaFields& fields, ZdaRecord& record) {
    ReadTime(fields, 1, record);
    record.day = fields.Digits(2, 2);
    record.month = fields.Digits(3, 2);
    // ZDA sends all four digits of the year, so nothing is added here, unlike in ReadRmc, and an
    // empty field stays 0.
    record.year = fields.Digits(4, 4);
    record.zoneHours = fields.Digits(5, 2);
    record.zoneMinutes = fields.Digits(6, 2);
}

}  // namespace orbilux
