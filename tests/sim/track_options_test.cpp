/*
 * Checks the simulator's track settings at three depths: as parsed command-line text, as position
 * fields in generated GGA sentences, and as the numeric track point of one epoch. The sentence
 * checks build a scenario by hand, pull the GGA fields apart and turn them back into signed
 * degrees. The noise and circle checks skip the text and read the epoch state directly, so
 * sentence rounding doesn't blur their results. No test passes state to another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "sim/nmea_scenario.h"
#include "sim/sim_command_line.h"

namespace orbilux::sim {
namespace {

using ::testing::HasSubstr;

// About 111319.5 m, from a sphere of equatorial radius. For longitude it holds only on the
// equator, where the noise test puts its point.
constexpr double kMetresPerDegree = 6378137.0 * std::numbers::pi / 180.0;

// Splits the first GGA sentence of the epoch at its commas. Element 0 is "GPGGA", so the data
// fields start at 1. Without such a sentence the result is empty, so callers must check the size
// before indexing.
std::vector<std::string> GgaFields(const Scenario& scenario, int64_t index) {
    for (const std::string& line : ScenarioSentences(scenario, Epoch{index, 0, true})) {
        if (line.starts_with("$GPGGA")) {
            // Drops the "$" and everything from "*" on: in "$GPGGA,1*" the star is at 8, so 7
            // characters remain, "GPGGA,1".
            const std::string body = line.substr(1, line.find('*') - 1);
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t comma; (comma = body.find(',', start)) != std::string::npos;
                 start = comma + 1) {
                // Empty fields are kept as empty strings, otherwise later fields would shift to
                // lower indexes.
                fields.push_back(body.substr(start, comma - start));
            }
            fields.push_back(body.substr(start));
            return fields;
        }
    }
    return {};
}

// The whole degrees take a fixed number of digits, 2 for latitude and 3 for longitude; the rest is
// minutes. "3354.0" with 2 digits and "S" gives 33 + 54/60 = 33.9, returned as -33.9.
double Degrees(const std::string& ddmm, int degreeDigits, const std::string& hemisphere) {
    const double value =
        std::stod(ddmm.substr(0, degreeDigits)) + std::stod(ddmm.substr(degreeDigits)) / 60.0;
    return hemisphere == "S" || hemisphere == "W" ? -value : value;
}

TEST(SimTrackOptions, CommandLineReadsThemAndRefusesBadValues) {
    const SimCommandLine line =
        ParseSimCommandLine({"--track", "static", "--position", "-33.9,151.2,40", "--noise", "2.5",
                             "--fix-quality", "2"});
    ASSERT_EQ(line.error, "");
    const TrackSettings& track = line.options.track;
    EXPECT_EQ(track.kind, TrackKind::Static);
    EXPECT_TRUE(track.hasPosition);
    EXPECT_EQ(track.latitudeDeg, -33.9);
    EXPECT_EQ(track.longitudeDeg, 151.2);
    EXPECT_EQ(track.heightM, 40.0);
    EXPECT_EQ(track.noiseM, 2.5);
    EXPECT_EQ(line.options.fixQuality, '2');

    const SimCommandLine defaults = ParseSimCommandLine({});
    EXPECT_EQ(defaults.options.track, TrackSettings{});
    EXPECT_EQ(defaults.options.fixQuality, '1');

    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // Covers unknown words, out-of-range numbers, a missing height, trailing text after a number,
    // and a flag with nothing after it.
    const Case refused[] = {
        {{"--track", "square"}, "--track must be circle or static"},
        {{"--position", "91,0,0"}, "--position must be LAT,LON,HEIGHT"},
        {{"--position", "1,2"}, "--position must be LAT,LON,HEIGHT"},
        {{"--noise", "-1"}, "--noise must be 0 to 10000 metres"},
        {{"--noise", "2m"}, "--noise must be 0 to 10000 metres"},
        {{"--fix-quality", "12"}, "--fix-quality must be one digit"},
        {{"--fix-quality"}, "--fix-quality needs a value"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args.front());
        EXPECT_THAT(ParseSimCommandLine(c.args).error, HasSubstr(c.said));
    }
}

TEST(SimTrackOptions, StaticPositionIsSentInEveryHemisphereWithTheQualityAsked) {
    struct Case {
        double latitude;
        double longitude;
        char quality;
    };
    const Case cases[] = {{-33.9, 151.2, '2'}, {40.5, -74.25, '1'}, {-12.5, -38.5, '6'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + "," + std::to_string(c.longitude));
        Scenario scenario;
        scenario.track = {.kind = TrackKind::Static,
                          .hasPosition = true,
                          .latitudeDeg = c.latitude,
                          .longitudeDeg = c.longitude,
                          .heightM = 40};
        scenario.fixQuality = c.quality;
        // A second, later epoch shows that the static point stays where it was put.
        for (int64_t index : {0, 100}) {
            const std::vector<std::string> gga = GgaFields(scenario, index);
            // Index 11 is the highest read below, and this also stops the test when no GGA
            // sentence was found.
            ASSERT_GE(gga.size(), 12u);
            EXPECT_NEAR(Degrees(gga[2], 2, gga[3]), c.latitude, 1e-6);
            EXPECT_NEAR(Degrees(gga[4], 3, gga[5]), c.longitude, 1e-6);
            EXPECT_EQ(gga[6], std::string(1, c.quality));
            // Altitude plus geoid separation is the height asked for.
            EXPECT_NEAR(std::stod(gga[9]) + std::stod(gga[11]), 40.0, 0.051);
        }
    }
}

TEST(SimTrackOptions, NoiseIsGaussianPerAxisAndTheSameForTheSameSeed) {
    Scenario scenario;
    scenario.track = {.kind = TrackKind::Static,
                      .hasPosition = true,
                      .latitudeDeg = 0,
                      .longitudeDeg = 0,
                      .heightM = 0,
                      .noiseM = 2};
    constexpr int kEpochs = 2000;
    double sums[3] = {};
    double squares[3] = {};
    for (int64_t index = 0; index < kEpochs; ++index) {
        const TrackPoint point = EpochStateOf(scenario, Epoch{index, 0, true}).track;
        // Offsets from the origin in metres: east, north, up. The separation is added back because
        // altitudeM is measured from the geoid, while the requested height of 0 is not.
        const double axes[3] = {point.longitudeDeg * kMetresPerDegree,
                                point.latitudeDeg * kMetresPerDegree,
                                point.altitudeM + kGeoidSeparationM};
        for (int axis = 0; axis < 3; ++axis) {
            sums[axis] += axes[axis];
            squares[axis] += axes[axis] * axes[axis];
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const double mean = sums[axis] / kEpochs;
        // Mean of squares minus square of the mean gives the variance. The 2 m applies to each
        // axis alone, not to the combined 3D error.
        const double deviation = std::sqrt(squares[axis] / kEpochs - mean * mean);
        // With 2000 samples the mean's standard error is 2/sqrt(2000), about 0.045 m, so 0.2
        // leaves over four of them.
        EXPECT_NEAR(mean, 0, 0.2);
        EXPECT_NEAR(deviation, 2, 0.15);
    }
    const TrackPoint again = EpochStateOf(scenario, Epoch{7, 0, true}).track;
    // Exact equality is intended: the same seed and epoch must repeat the same draw, whatever was
    // computed before.
    EXPECT_EQ(again.latitudeDeg, EpochStateOf(scenario, Epoch{7, 0, true}).track.latitudeDeg);
    Scenario other = scenario;
    other.seed = 2;
    EXPECT_NE(again.latitudeDeg, EpochStateOf(other, Epoch{7, 0, true}).track.latitudeDeg);
}

TEST(SimTrackOptions, CircleStartsAtTheGivenPosition) {
    Scenario scenario;
    // The kind is left unset, so this test also relies on the circle being the default.
    scenario.track = {
        .hasPosition = true, .latitudeDeg = -33.9, .longitudeDeg = 151.2, .heightM = 40};
    const TrackPoint start = EpochStateOf(scenario, Epoch{0, 0, true}).track;
    EXPECT_NEAR(start.latitudeDeg, -33.9, 1e-9);
    EXPECT_NEAR(start.longitudeDeg, 151.2, 1e-9);
    const TrackPoint later = EpochStateOf(scenario, Epoch{60, 0, true}).track;
    // Ten metres a second along the circle: a minute later it is hundreds of metres away.
    const double north = (later.latitudeDeg + 33.9) * kMetresPerDegree;
    // The sign is dropped since either direction will do. Only latitude is compared, as longitude
    // would need scaling by the cosine of the latitude.
    EXPECT_GT(std::fabs(north), 100);
    EXPECT_EQ(later.speedMps, 10.0);
}

}  // namespace
}  // namespace orbilux::sim
