// A host linked against librunjournal.so.4 and finding it beside itself
// ($ORIGIN): the library starts with the program and ends at its exit.
// Prints the shortening warnings the library gives.
extern "C" void PrintShorteningWarnings();

int main() {
    PrintShorteningWarnings();
    return 0;
}
