#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_receiver.h"

namespace orbilux::sim {

struct SimCommandLine {
    SimOptions options;
    std::string linkPath;
    std::vector<uint8_t> nackIds;
    // --no-reply (or --silent-id): requests never answered.
    std::vector<uint8_t> silentIds;
    std::vector<uint8_t> badReplyIds;
    // --short-reply: queries answered with their reply cut to two payload bytes.
    std::vector<uint8_t> shortReplyIds;
    // --write-ephemeris FILE: write the seeded ephemeris store there and exit.
    std::string writeEphemerisPath;
    // --replay FILE: the NMEA recording to play (read by the program before the terminal opens).
    std::string replayPath;
    EphemerisFaults ephemerisFaults;
    bool silent = false;
    bool help = false;
    bool version = false;
    // Set when the arguments cannot be used; says why.
    std::string error;
};

// Reads the arguments of orbilux-sim (without the program name).
SimCommandLine ParseSimCommandLine(const std::vector<std::string>& arguments);

std::string SimUsage();

}  // namespace orbilux::sim
