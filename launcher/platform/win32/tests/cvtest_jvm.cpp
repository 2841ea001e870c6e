// Stands for a runtime's jvm.dll: it imports a DLL of the folder above its own.
extern "C" __declspec(dllimport) int cvtestBaseValue();

extern "C" __declspec(dllexport) int cvtestValue() { return cvtestBaseValue() + 1; }
