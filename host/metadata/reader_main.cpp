// quorrel-metadata-reader: reads photos', songs' and videos' metadata for the program, in a
// process of its own, so that a file that crashes or hangs a library costs that file alone.
#include "media_metadata.h"
#include "reader_process.h"

int main(int argc, char** argv) {
    return quorrel::metadata::runReaderProcess(argc, argv, quorrel::metadata::readMetadata);
}
