surface glass(uniform float Ks=.5;
		uniform float Kd=1;
		varying float w=0;
		output varying color C=0)
	{
	float k ; 

	/* Surface attributes */
	C = Cs * Kd ; 

	/* Lighting */
	x = w + Ks ; 

	/* Mix */
	Ci = C + k ; 
	}


