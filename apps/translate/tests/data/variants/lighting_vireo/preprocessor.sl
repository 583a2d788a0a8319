#include "shading.h"
#define KS_DEFAULT .5
#define BLEND(a, b, t) \
      ((a) * (1 - (t)) + (b) * (t))
float band ( float x ; 
				float n ) 
	{ 
	return mod ( floor ( x * n ) , 2 ) ; 
	} 


surface banded(uniform float Ks=.5;
		uniform color stripe=color(1,0,0);
		uniform matrix place=1;
		uniform point centre=point "world" (0,0,0);
		varying vector dir=0;
		uniform float roughness=-0.1;
		varying color Cd=0;
		varying float b=0)
	{
	float k ; 

	/* Lighting */
	b = band ( s , 8 ) * KS_DEFAULT ; 
	if ( b >= 1 && t <= 0.5 ) 
		{ 
		Cd = stripe ; 
		} 
	else 
		{ 
		for ( i = 0 ; 
						i < 3 ; 
						i += 1 ) 
			{ 
			Cd += BLEND ( Cs , stripe , b ) ; 
			} 
		} 
	#ifdef VIREO_DEBUG
printf ( "%f\n" , b ) ; 
	#endif

	/* Mix */
illuminance ( P , N , PI / 2 ) 
		{ 
		Cl = Cl * 2 ; 
		} 
	Ci = Cd * k ; 
	}


