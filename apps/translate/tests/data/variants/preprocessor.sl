#include "shading.h"
#define KS_DEFAULT .5
  #define BLEND(a, b, t) \
      ((a) * (1 - (t)) + (b) * (t))
/** A banded shader. **/
float band(float x; float n)
{
    return mod(floor(x * n), 2);
}

surface banded(
    uniform float Ks = .5;  // shininess
    uniform color stripe = color (1, 0, 0);
    uniform matrix place = 1;
    uniform point centre = point "world" (0, 0, 0);
    varying vector dir = 0;
    float roughness = -0.1)
{
    VIREO_SURFACE color Cd;
    VIREO_SURFACE float b;
    b = band(s, 8) * KS_DEFAULT;
    if (b >= 1 && t <= 0.5) {
        Cd = stripe;
    } else {
        for (i = 0; i < 3; i += 1) {
            Cd += BLEND(Cs, stripe, b);
        }
    }
#ifdef VIREO_DEBUG
    printf("%f\n", b);
#endif
    VIREO_MIX color N;
    illuminance (P, N, PI / 2) { Cl = Cl * 2; }
    VIREO_MIX float k;
    Ci = Cd * k; /*** end **/
}
// the last line has no line feed