surface matte(uniform float Ka=1;
		uniform float Kd=1)
	{

	/* Surface attributes */
	normal Nf = faceforward ( normalize ( N ) , I ) ; 
	Oi = Os ; 
	Ci = Os * Cs * ( Ka * ambient ( ) + Kd * diffuse ( Nf ) ) ; 

	/* Lighting */

	/* Mix */
	}


