surface glass(varying float w=0;
uniform float kw_vireo_offset=1)
	{
	uniform float Ks=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT .5
	uniform float Kd=float kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 1

	color C ; 
	float k ; 

	/* Surface attributes */
	C = Cs * Kd ; 

	/* Lighting */
	x = w + Ks ; 

	/* Mix */
	Ci = C + k ; 
	}


