/* The example of the marker statements: two uniform parameters become trick
   slots, the varying one stays a parameter. */
surface glass(uniform float Ks = .5; uniform float Kd = 1; varying float w = 0)
{
    C = Cs * Kd;
    VIREO_SURFACE color C;
    x = w + Ks;
    VIREO_MIX float k;
    Ci = C + k;
}
