// Times journal_begin's disk side for a batch of files in one folder: the
// identities of the sources, the encoding, and the plan written and made
// durable. Beside it, as the peer, the same bytes written and fsynced by
// `dd conv=fsync`, the least any durable plan of that size costs. Then the
// cost of recording every step as completed, group by group. Prints medians
// in milliseconds.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../journal/journal_file.h"
#include "../journal/journal_writer.h"
#include "../journal/recovery.h"
#include "bench_timing.h"

namespace {

using quorrel::bench::medianMilliseconds;

constexpr std::size_t kGroup = 256;

void recordInGroups(const std::string& state, const quorrel::journal::Plan& plan) {
    using namespace quorrel::journal;
    auto writer = JournalWriter::begin(state, plan);
    if (!writer.ok()) std::exit(1);
    std::vector<Step> group;
    for (const FileRecord& file : plan.files) {
        group.push_back({plan.oldPath(file), plan.newPath(file)});
        if (group.size() < kGroup) continue;
        if (!writer.value()->recordDone(group).ok()) std::exit(1);
        group.clear();
    }
    if (!writer.value()->recordDone(group).ok() || !writer.value()->end().ok()) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorrel::journal;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER_OF_FILES STATE_FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string state = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    Plan plan;
    plan.folders = {folder};
    for (std::string& name : namesIn(folder)) {
        std::string newName = name + ".new";
        plan.files.push_back({0, 0, std::move(name), std::move(newName), "", {}});
        plan.order.push_back(std::uint32_t(plan.order.size()));
    }
    std::vector<const std::string*> names;
    for (const FileRecord& file : plan.files) names.push_back(&file.oldName);

    const double oneByOne = medianMilliseconds(runs, [&] {
        for (const FileRecord& file : plan.files) identityOf(plan.oldPath(file));
    });
    const double identities = medianMilliseconds(runs, [&] {
        const auto found = identitiesIn(folder, names);
        for (std::size_t i = 0; i < found.size(); ++i) plan.files[i].identity = found[i];
    });
    std::string bytes;
    const double encode = medianMilliseconds(runs, [&] { bytes = encodePlan(plan); });
    const double begin = medianMilliseconds(runs, [&] {
        auto writer = JournalWriter::begin(state, plan);
        if (!writer.ok() || !writer.value()->end().ok()) std::exit(1);
    });
    const std::string peerFile = state + "/peer.bin";
    const std::string input = state + "/plan.bin";
    std::ofstream(input, std::ios::binary) << bytes;
    const std::string command = "dd if='" + input + "' of='" + peerFile +
                                "' bs=4M conv=fsync status=none && rm -f '" + peerFile + "'";
    const double peer = medianMilliseconds(runs, [&] {
        if (std::system(command.c_str()) != 0) std::exit(1);
    });
    std::remove(input.c_str());

    // The completed renames, appended as the worker groups record them, and
    // the folder flushed at the end.
    const double record = medianMilliseconds(runs, [&] { recordInGroups(state, plan); }) - begin;

    // A journal left by a crash before any rename: found at start, every
    // file looked for on disk.
    {
        auto left = JournalWriter::begin(state, plan);
        if (!left.ok()) std::exit(1);
    }
    JournalScan scan = scanJournals(state);
    if (scan.journals.size() != 1) std::exit(1);
    std::size_t atOld = 0;
    const double locate = medianMilliseconds(
        runs, [&] { atOld = locateFiles(scan.journals.front().contents).count(Standing::Old); });
    removeFile(scan.journals.front().path);

    std::printf("files %zu, plan %zu bytes\n", plan.files.size(), bytes.size());
    std::printf("identities: looked up in the open folder %.1f ms, by full path %.1f ms\n",
                identities, oneByOne);
    std::printf("encoding %.1f ms; written and made durable %.1f ms\n", encode, begin);
    const double ours = identities + encode + begin;
    std::printf(
        "journal_begin's disk side %.1f ms; dd conv=fsync of the same bytes %.1f ms; "
        "ratio %.2f\n",
        ours, peer, ours / peer);
    std::printf("recording every step as completed, in groups of %zu: %.1f ms\n", kGroup, record);
    std::printf("recovery at start, every file found on disk (%zu under its old name): %.1f ms\n",
                atOld, locate);
    return 0;
}
