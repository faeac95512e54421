// The program of a layer's link check: the layer's library is linked whole
// with only the layers below it, so a call into a layer above it has no
// definition here and the link fails.
int main() {
    return 0;
}
