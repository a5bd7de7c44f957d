/*
 * Converts NMEA texts to KML or GPX tracks by joining a reader, which pushes fixes, to the
 * document writer of the chosen format. The reader gets one callback that opens the output and one
 * that takes each fix; EndDocument then closes or discards the document according to the status
 * the reading ended with. The batch form runs this conversion job by job on the calling thread.
 */
#include "tools/track_conversion.h"

#include <unistd.h>

#include <algorithm>

#include "link/text_compare.h"
#include "tools/gpx_document.h"
#include "tools/kml_files.h"
#include "tools/track_document.h"

namespace orbilux {

namespace {

// Ends a document after its reading: removed when the reading failed or was cancelled, closed
// (and removed when that fails) otherwise.
template <typename Writer>
void EndDocument(KmlConversionResult& result, Writer& writer, const std::string& output,
                 const std::string& openError) {
    // The failure is taken to be that of opening, whose text the writer left in openError, so the
    // writer is neither closed nor discarded.
    if (result.status == KmlConversionStatus::OutputFailed) {
        result.message = openError;
        return;
    }
    if (result.status != KmlConversionStatus::Done) {
        writer.Discard();
        return;
    }
    std::string error;
    // Done speaks only for the reading; closing can still turn the result into OutputFailed, since
    // write errors come out here.
    if (!writer.Close(error)) {
        result.status = KmlConversionStatus::OutputFailed;
        result.message = error;
        ::unlink(output.c_str());
    }
}

}  // namespace

std::optional<std::string_view> PathColourCode(std::string_view name) {
    for (const PathColour& colour : kPathColours) {
        // The returned view points into the constant colour table, so it stays valid after the
        // call.
        if (EqualIgnoringCase(name, colour.name)) {
            return colour.code;
        }
    }
    return std::nullopt;
}

std::optional<TrackFormat> TrackFormatNamed(std::string_view name, bool timed) {
    if (EqualIgnoringCase(name, "kml")) {
        // The timed flag only chooses between the two KML kinds; "gpx" gives the same format
        // either way.
        return timed ? TrackFormat::TimedKml : TrackFormat::Kml;
    }
    if (EqualIgnoringCase(name, "gpx")) {
        return TrackFormat::Gpx;
    }
    return std::nullopt;
}

std::string TrackPathFor(const std::string& input, TrackFormat format) {
    return SiblingPathFor(input, format == TrackFormat::Gpx ? ".gpx" : ".kml");
}

KmlConversionResult ConvertNmeaToTrack(const std::string& input, const std::string& output,
                                       std::string_view lineColour,
                                       const std::atomic<bool>* cancel) {
    return ConvertNmeaToTrack(input, output, TrackOutput{TrackFormat::Kml, lineColour}, cancel);
}

KmlConversionResult ConvertNmeaToTrack(const std::string& input, const std::string& output,
                                       const TrackOutput& format, const std::atomic<bool>* cancel) {
    // Shared by reference: the opening callback fills it during the reading, and EndDocument reads
    // it afterwards.
    std::string error;
    switch (format.format) {
        case TrackFormat::Kml: {
            TrackDocumentWriter writer;
            KmlConversionResult result = ReadNmeaFileFixes(
                input, [&] { return writer.Open(output, format.lineColour, error); },
                [&](const TrackPoint& point) { writer.AddFix(point.longitude, point.latitude); },
                cancel);
            EndDocument(result, writer, output, error);
            return result;
        }
        case TrackFormat::TimedKml: {
            TimedTrackDocumentWriter writer;
            // The callback ignores AddFix's answer, so the count is taken from the writer after
            // the reading: 10 points with 3 undated give 7.
            KmlConversionResult result = ReadNmeaFileTrack(
                input, [&] { return writer.Open(output, format.lineColour, error); },
                [&](const TrackFix& point) { writer.AddFix(point); }, cancel);
            // Only dated points reach the document.
            result.points = static_cast<int>(writer.Fixes());
            EndDocument(result, writer, output, error);
            return result;
        }
        case TrackFormat::Gpx: {
            GpxDocumentWriter writer;
            KmlConversionResult result = ReadNmeaFileTrack(
                input, [&] { return writer.Open(output, error); },
                [&](const TrackFix& point) { writer.AddPoint(point); }, cancel);
            EndDocument(result, writer, output, error);
            return result;
        }
    }
    // Reached only with a value outside the enumerators, as each case above returns.
    return {};
}

std::vector<KmlConversionResult> ConvertNmeaTracks(const std::vector<TrackJob>& jobs,
                                                   const TrackOutput& format,
                                                   const std::atomic<bool>* cancel,
                                                   const TrackJobStarted& started,
                                                   const TrackJobEnded& ended) {
    std::vector<KmlConversionResult> results;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // A cancel set between two files starts no further job and adds no result, so the list can
        // be shorter than the jobs.
        if (cancel != nullptr && cancel->load()) {
            break;
        }
        // Calling an empty std::function throws, and the callbacks default to empty, hence the
        // test here and below.
        if (started) {
            started(i, jobs.size());
        }
        results.push_back(ConvertNmeaToTrack(jobs[i].input, jobs[i].output, format, cancel));
        if (ended) {
            ended(i, jobs.size(), results.back());
        }
        // The cancelled file's result is already in the list and reported through the ended
        // callback when the run stops.
        if (results.back().status == KmlConversionStatus::Cancelled) {
            break;
        }
    }
    return results;
}

}  // namespace orbilux
