#define STRIPES 8
  #define BLEND(a, b, t) ((a) * (1 - (t)) + (b) * (t))

/* Stripes along s, blended into the surface colour. */
surface stripes(
    uniform color stripecolor = color (1, .2, .1);
    uniform float width = .5;
    varying float fade = 1)
{
    float phase = mod(s * STRIPES, 1);
    if (phase <= width) {
        Cstripe = BLEND(Cs, stripecolor, fade);
    } else {
        Cstripe = Cs;
    }
    VIREO_SURFACE color Cstripe;

    Cdiff = diffuse(faceforward(normalize(N), I));
    VIREO_MIX color Cdiff;

    Oi = Os;
    Ci = Os * Cstripe * Cdiff;
}
