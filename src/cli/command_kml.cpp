/*
 * Converts NMEA text into map documents without opening a port. RunKml checks the option
 * combinations, expands its inputs into a list of jobs with TrackJobs, and lets ConvertNmeaTracks
 * work through them while two callbacks draw a progress bar and report each outcome. RunNmeaToKml
 * converts one file with an icon instead of a path colour. Both hand context.stop to the
 * converter, so a stop request ends them with the interrupted status.
 */
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "tools/kml_files.h"
#include "tools/nmea_document.h"
#include "tools/track_conversion.h"

namespace orbilux::cli {

namespace {

namespace fs = std::filesystem;

// The jobs for the inputs: a folder stands for its "*.txt" files, in name order.
std::vector<TrackJob> TrackJobs(const std::vector<std::string>& inputs,
                                const std::optional<std::string>& out,
                                const std::optional<std::string>& outDir, TrackFormat format) {
    std::vector<TrackJob> jobs;
    const auto add = [&](const std::string& input) {
        std::string output = TrackPathFor(input, format);
        // --out wins over --out-dir here, though RunKml refuses the pair beforehand. With
        // --out-dir only the file name of the default path is kept: logs/day.kml with --out-dir
        // tracks becomes tracks/day.kml.
        if (out) {
            output = *out;
        } else if (outDir) {
            output = (fs::path(*outDir) / fs::path(output).filename()).string();
        }
        jobs.push_back({input, output});
    };
    for (const std::string& input : inputs) {
        std::error_code error;
        // The error_code overload does not throw. A path that does not exist counts as not being a
        // folder and becomes a job of its own.
        if (!fs::is_directory(input, error)) {
            add(input);
            continue;
        }
        for (const std::string& name : ListTextFiles(input)) {
            add((fs::path(input) / name).string());
        }
    }
    return jobs;
}

}  // namespace

int RunKml(CliContext& context) {
    const auto colourName = context.args.Value("--color");
    const auto colour = PathColourCode(colourName.value_or("red"));
    if (!colour) {
        // Dereferencing colourName is valid only because the default "red" is a known colour: a
        // failure here means the option was given. The default "kml" below must hold to the same
        // rule.
        return RefuseValue(context, "--color " + *colourName, "give red, yellow, blue or green");
    }
    const bool timed = context.args.Has("--timed");
    const auto formatName = context.args.Value("--format");
    const auto format = TrackFormatNamed(formatName.value_or("kml"), timed);
    if (!format) {
        return RefuseValue(context, "--format " + *formatName, "give kml or gpx");
    }
    if (timed && *format == TrackFormat::Gpx) {
        return RefuseWith(context,
                          "takes --timed with KML only (every GPX point carries its time)");
    }
    const auto out = context.args.Value("--out");
    const auto outDir = context.args.Value("--out-dir");
    if (out && outDir) {
        return RefuseWith(context, "takes --out or --out-dir, not both");
    }
    // An option that is absent differs from one given as an empty string; only the second is
    // refused.
    for (const auto* option : {&out, &outDir}) {
        if (*option && option->value().empty()) {
            return RefuseWith(context, "needs a name after --out and --out-dir");
        }
    }
    const std::vector<std::string>& inputs = context.args.Words();
    std::error_code error;
    // One output name cannot serve several inputs, and a single folder may stand for many files,
    // so it is refused as well.
    if (out && (inputs.size() != 1 || fs::is_directory(inputs.front(), error))) {
        return RefuseWith(context, "takes --out with one input file only; use --out-dir for more");
    }
    if (outDir && !fs::is_directory(*outDir, error)) {
        fs::create_directories(*outDir, error);
        // The error code is tested instead of the return value, because create_directories also
        // returns false when the folder already exists.
        if (error) {
            context.err << "orbilux-cli: cannot create the folder " << *outDir << ": "
                        << error.message() << ".\n";
            return kExitFailure;
        }
    }

    const std::vector<TrackJob> jobs = TrackJobs(inputs, out, outDir, *format);
    // Both tests are needed: context.err may be another stream while the process still has a
    // terminal, and control sequences must not end up in redirected output.
    const bool terminal = &context.err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    int converted = 0;
    bool failed = false;
    const auto started = [&](size_t index, size_t count) {
        if (terminal) {
            constexpr size_t kWidth = 30;
            // The bar shows the files already finished, so it is empty for the first one.
            // Multiplying before dividing keeps the fraction: index 3 of 4 gives 3 * 30 / 4 = 22
            // marks, 8 blanks and the label 4/4.
            const size_t filled = index * kWidth / count;
            std::lock_guard lock(context.ui.OutputLock());
            context.err << "\r\033[K[" << std::string(filled, '#')
                        << std::string(kWidth - filled, ' ') << "] " << index + 1 << "/" << count
                        << " " << fs::path(jobs[index].input).filename().string() << std::flush;
        }
    };
    const auto ended = [&](size_t index, size_t, const KmlConversionResult& result) {
        std::lock_guard lock(context.ui.OutputLock());
        if (terminal) {
            // The bar is erased first, so that the lines printed below do not run on from it.
            context.err << "\r\033[K" << std::flush;
        }
        if (result.Ok()) {
            ++converted;
            context.ui.Out() << "Converted: " << jobs[index].output << " (" << result.points
                             << " points)\n"
                             << std::flush;
        } else if (result.status != KmlConversionStatus::Cancelled) {
            // A cancelled file counts neither as converted nor as failed; the stop check after the
            // run reports it.
            failed = true;
            context.err << "orbilux-cli: " << result.message << "\n";
        }
    };
    const auto results =
        ConvertNmeaTracks(jobs, TrackOutput{*format, *colour}, &context.stop, started, ended);
    context.ui.Out() << "Files: " << converted << "\n" << std::flush;
    // Tested before failed, so a stopped run returns the interrupted status even when an earlier
    // file had failed.
    if (context.stop) {
        context.err << "orbilux-cli: stopped after " << converted << " of " << jobs.size()
                    << " files; a document left half-written was removed.\n";
        return kExitInterrupted;
    }
    return failed ? kExitFailure : kExitOk;
}

int RunNmeaToKml(CliContext& context) {
    const std::string input = context.args.Words().at(0);
    const std::string output = context.args.Value("--out").value_or(kNmeaDocumentName);
    // value_or fills in the default name only when --out is absent, so an empty name here was
    // given by the user.
    if (output.empty()) {
        return RefuseWith(context, "needs a file name after --out");
    }
    const std::string icon = context.args.Value("--icon").value_or(KmlIcon(context.settings));
    const KmlConversionResult result = ConvertNmeaFile(input, output, icon, &context.stop);
    switch (result.status) {
        case KmlConversionStatus::Done:
            context.ui.PrintLine(NmeaConversionSuccessText(fs::path(output).filename().string()));
            return kExitOk;
        case KmlConversionStatus::InputUnreadable:
            context.err << kNmeaInputMissingText << "\n";
            return kExitFailure;
        case KmlConversionStatus::OutputFailed:
            context.err << "orbilux-cli: " << result.message << "\n";
            return kExitFailure;
        case KmlConversionStatus::Cancelled:
            context.err << "orbilux-cli: stopped; " << output << " was removed.\n";
            return kExitInterrupted;
    }
    // Reached only if status holds none of the four values above, each of which returns.
    return kExitFailure;
}

}  // namespace orbilux::cli
