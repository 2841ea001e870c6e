// The main of the bridge's benchmark programs: Google Benchmark's own, with
// ACE initialised around it, as the application object does for the library.
#include <ace/Init_ACE.h>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    ACE::init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        ACE::fini();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ACE::fini();
    return 0;
}
