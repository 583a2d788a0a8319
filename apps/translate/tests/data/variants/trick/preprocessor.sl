#include "shading.h"
#define KS_DEFAULT .5
#define BLEND(a, b, t) \
      ((a) * (1 - (t)) + (b) * (t))
float band ( float x ; 
				float n ) 
	{ 
	return mod ( floor ( x * n ) , 2 ) ; 
	} 


surface banded(uniform matrix place=1;
varying vector dir=0;
uniform float kw_vireo_offset=1)
	{
	uniform float Ks=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT .5
	uniform color stripe=color kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 1 0 0
	uniform point centre=point kw_vireo_variable(kw_vireo_offset+4); // DEFAULT 
	uniform float roughness=float kw_vireo_variable(kw_vireo_offset+7); // DEFAULT -0.1

	color Cd ; 
	float b ; 
	float k ; 

	/* Surface attributes */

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


