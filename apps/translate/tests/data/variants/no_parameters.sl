light beam()
{
    VIREO_SURFACE color C;
    VIREO_SURFACE normal N;
    Cl = C;
}
