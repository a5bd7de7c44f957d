#include "tools/track_conversion.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "tools/track_document.h"

namespace orbilux {

std::optional<std::string_view> PathColourCode(std::string_view name) {
    for (const PathColour& colour : kPathColours) {
        if (std::equal(name.begin(), name.end(), colour.name.begin(), colour.name.end(),
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       })) {
            return colour.code;
        }
    }
    return std::nullopt;
}

KmlConversionResult ConvertNmeaToTrack(const std::string& input, const std::string& output,
                                       std::string_view lineColour,
                                       const std::atomic<bool>* cancel) {
    TrackDocumentWriter writer;
    std::string error;
    KmlConversionResult result = ReadNmeaFileFixes(
        input, [&] { return writer.Open(output, lineColour, error); },
        [&](const TrackPoint& point) { writer.AddFix(point.longitude, point.latitude); }, cancel);
    if (result.status == KmlConversionStatus::OutputFailed) {
        result.message = error;
        return result;
    }
    if (result.status != KmlConversionStatus::Done) {
        writer.Discard();
        return result;
    }
    if (!writer.Close(error)) {
        result.status = KmlConversionStatus::OutputFailed;
        result.message = error;
        ::unlink(output.c_str());
    }
    return result;
}

std::vector<KmlConversionResult> ConvertNmeaTracks(const std::vector<TrackJob>& jobs,
                                                   std::string_view lineColour,
                                                   const std::atomic<bool>* cancel,
                                                   const TrackJobStarted& started,
                                                   const TrackJobEnded& ended) {
    std::vector<KmlConversionResult> results;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (cancel != nullptr && cancel->load()) {
            break;
        }
        if (started) {
            started(i, jobs.size());
        }
        results.push_back(ConvertNmeaToTrack(jobs[i].input, jobs[i].output, lineColour, cancel));
        if (ended) {
            ended(i, jobs.size(), results.back());
        }
        if (results.back().status == KmlConversionStatus::Cancelled) {
            break;
        }
    }
    return results;
}

}  // namespace orbilux
