#pragma once

#include "nmea/nmea_fields.h"
#include "nmea/nmea_records.h"

namespace orbilux {

// One reader per GP sentence. Each writes the fields it reads into its record in place and
// leaves the others as they were; the caller has checked the separator count.
void ReadGga(const NmeaFields& fields, GgaRecord& record);
void ReadVtg(const NmeaFields& fields, VtgRecord& record);
void ReadGll(const NmeaFields& fields, GllRecord& record);
void ReadGsa(const NmeaFields& fields, GsaRecord& record);
void ReadGsv(const NmeaFields& fields, GsvRecord& record);
void ReadRmc(const NmeaFields& fields, RmcRecord& record);
void ReadZda(const NmeaFields& fields, ZdaRecord& record);

}  // namespace orbilux
