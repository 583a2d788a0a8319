/* Plastic with the two marker statements: the surface attributes Cd and Nf
   are computed first, the lighting sums into Cdiff and Cspec, and the mix
   combines them. */
surface plastic(
    uniform float Ka = 1;
    uniform float Kd = .5;
    uniform float Ks = .5;
    uniform float roughness = .1;
    uniform color specularcolor = 1)
{
    Cd = Cs;
    Nf = faceforward(normalize(N), I);
    VIREO_SURFACE color Cd;
    VIREO_SURFACE normal Nf;

    Cdiff = Ka * ambient() + Kd * diffuse(Nf);
    Cspec = Ks * specular(Nf, -normalize(I), roughness);
    VIREO_MIX color Cdiff;
    VIREO_MIX color Cspec;

    Oi = Os;
    Ci = Os * (Cd * Cdiff + specularcolor * Cspec);
}
