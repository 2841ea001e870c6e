// Stands for a DLL of a runtime's bin folder.
extern "C" __declspec(dllexport) int cvtestBaseValue() { return 42; }
