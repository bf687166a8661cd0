// machinecode-decode: the vendor's side. Turns machine codes back into the
// identifier and the name they were made from.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "issuer/decoder_cli.h"
#include "text/codepage.h"
#include "text/standard_streams.h"

int main(int argc, char** argv) {
  try {
    mc::StandardStreams streams("machinecode-decode",
                                {mc::kDecoderOutputFailed, mc::kDecoderOutOfResources});
#if defined(_WIN32)
    SetConsoleOutputCP(CP_UTF8);  // the names are printed in UTF-8
#endif
    const std::vector<std::string> args = streams.Arguments(argc, argv);
    if (mc::AsksForJson(args)) streams.KeepOutputUtf8();
    return streams.Finish(
        mc::RunMachineCodeDecode(args, streams.in(), streams.out(), streams.err()));
  } catch (const std::bad_alloc&) {
    return mc::ReportOutOfResources("machinecode-decode", "out of memory", "",
                                    mc::kDecoderOutOfResources);
  } catch (const mc::ConverterUnavailable& e) {
    return mc::ReportOutOfResources("machinecode-decode", "the code page converter cannot be used",
                                    e.what(), mc::kDecoderOutOfResources);
  }
}
