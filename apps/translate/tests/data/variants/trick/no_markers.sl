surface matte(uniform float kw_vireo_offset=1)
	{
	uniform float Ka=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1
	uniform float Kd=float kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 1


	/* Surface attributes */
	normal Nf = faceforward ( normalize ( N ) , I ) ; 
	Oi = Os ; 
	Ci = Os * Cs * ( Ka * ambient ( ) + Kd * diffuse ( Nf ) ) ; 

	/* Lighting */

	/* Mix */
	}


